// A kernel that reaches up into the console: the layer check must refuse it.
#include "console/console.h"
