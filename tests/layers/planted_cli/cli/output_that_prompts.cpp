// A planted breach: the command line may draw on the Screen model, but it may
// never create a console (which would ask questions on a terminal).
#include "console/console.h"
#include "console/screen.h"
