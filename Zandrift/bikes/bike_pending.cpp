// Temporary do-nothing definitions of the bike operations that are built
// elsewhere; each block goes when its operations are implemented.
#include "Zandrift/bikes/bike.h"
