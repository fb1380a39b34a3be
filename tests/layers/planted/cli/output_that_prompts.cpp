// The command line may draw on the Screen model, but it may never use the
// console (which would ask questions on a terminal).
#include "console/console.h"
#include "screen/screen.h"
