// The program's application object, built before main runs.
#include "Zandrift/app/zandrift.h"

CZandrift g_Zandrift;
