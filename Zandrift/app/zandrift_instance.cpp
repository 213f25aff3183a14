// The program's application object, built before main runs.
#include "Zandrift/app/zandrift.h"

// Never destroyed: main's shutdown (AppShutdown) releases the scene and the
// scripts. When `exit` ends the process anywhere else (a library's handler,
// a script), the scene is still loaded, and releasing it from a static
// destructor would reach objects whose own static destructors have already
// run (the AI plug-ins' registries, the meshes' shared effect).
CZandrift& g_Zandrift = *new CZandrift;
