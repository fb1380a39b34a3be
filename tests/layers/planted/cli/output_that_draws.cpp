// The command line drawing the figure itself would link cairo into the
// program: it may use only the figure module's C interface.
#include <cairo.h>

#include "figure/figure_api.h"
#include "figure/figure_layout.h"
