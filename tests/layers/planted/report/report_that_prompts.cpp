// The result screen is drawn on a Screen model; the console is not its to use.
#include "console/console.h"
