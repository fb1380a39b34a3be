/* The figure module's interface: plain C, so that the program (which links
 * its C++ library statically) and the module loaded at run time share no C++
 * type, allocator or exception.  The program fills a request that points
 * into the analysis's own arrays (nothing is copied per observation), the
 * module draws the whole document in memory and hands back its bytes, or a
 * message when it could not.
 *
 * Every figure shows differences d = tested − standard, the sign of the
 * shown bias.  The analysis's error series are standard − tested: the module
 * negates them (and their normal scores, which are symmetric about 0). */
#ifndef ERRSCOPE_FIGURE_API_H
#define ERRSCOPE_FIGURE_API_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Changes whenever a structure or a function below changes; the program
 * refuses a module that reports another one. */
#define ERRSCOPE_FIGURE_INTERFACE 4

/* The sizes the layout is made for, in pixels: every text fits its panel
 * from the smallest to the largest. */
#define ERRSCOPE_FIGURE_SMALLEST_WIDTH 640
#define ERRSCOPE_FIGURE_SMALLEST_HEIGHT 480
#define ERRSCOPE_FIGURE_LARGEST_SIDE 10000

enum ErrscopeFigureFormat { ErrscopeFigureSvg = 0, ErrscopeFigurePdf = 1, ErrscopeFigurePng = 2 };

/* A straight line y = intercept + slope · x; defined is 0 when the data leave
 * it without meaning (it is then not drawn). */
/* A line's `defined`: 1 drawn, 0 not defined by the data, or
   ERRSCOPE_FIGURE_LINE_LEFT_OUT: not computed, and the key says so (a figure
   of more than `leftOutAbove` observations without --agreement leaves
   Passing–Bablok out). */
#define ERRSCOPE_FIGURE_LINE_LEFT_OUT 2

struct ErrscopeFigureLine {
  int defined;
  double intercept, slope;
};

/* The limits of agreement: their scale, and the two limits on it (an
 * ErrscopeFigureLimitsScale: differences in the data's units, percent of
 * the level, or ratios tested / standard). */
enum ErrscopeFigureLimitsScale { ErrscopeFigureAbsolute = 0, ErrscopeFigurePercent = 1, ErrscopeFigureRatio = 2 };

struct ErrscopeFigureLimits {
  int defined; /* 0: not computed or not defined (not drawn) */
  int scale;   /* an ErrscopeFigureLimitsScale */
  double lower, upper;
};

/* One error series of the analysis. */
struct ErrscopeFigureSeries {
  const void* sorted;         /* the errors standard − tested, ascending: n values of the value type */
  double bias;                /* the shown bias, tested − standard */
  double predictionHalfWidth; /* the bands drawn at bias ± each half-width */
  double toleranceHalfWidth;
  int noSpread;        /* all errors equal: no correlation r */
  double r;            /* the normality test's correlation */
  const char* verdict; /* its verdict in words: "normal", "non-normal" */
};

struct ErrscopeFigureRequest {
  int format;           /* an ErrscopeFigureFormat: an int, so that any value can be checked */
  int width, height;    /* pixels; SVG and PDF at 96 per inch */
  int valueBytes;       /* every array below holds float (4) or double (8) values */
  size_t n;             /* observations */
  const void* standard; /* by observation */
  const void* tested;   /* by observation */
  const void* scores;   /* the normal scores of the sorted errors, ascending */
  struct ErrscopeFigureSeries absolute, percent;
  struct ErrscopeFigureLine proportionalBias; /* d = intercept + slope · standard, least squares */
  struct ErrscopeFigureLine deming;           /* tested = intercept + slope · standard */
  struct ErrscopeFigureLine passingBablok;    /* tested = intercept + slope · standard */
  double demingRatio;                         /* the Deming regression's error-variance ratio */
  int againstMean;                  /* the difference panels' level: 0 the standard, 1 the mean of both */
  struct ErrscopeFigureLimits limits; /* the limits of agreement, drawn in both difference panels */
  struct ErrscopeFigureLine levelLower, levelUpper; /* the limits by level: d = intercept + slope · level */
  size_t leftOutAbove;                        /* the size above which a line may be left out */
  double criticalR;                           /* the normality test's critical value */
  const char* normalityLevel;                 /* its level as the menu writes it: ".05" */
  const char* title;                          /* the figure's heading: file, fields, observations, precision (UTF-8) */
  const char* standardName;                   /* the fields' names (any bytes; invalid UTF-8 is shown as U+FFFD) */
  const char* testedName;
  int threads; /* the threads the layout may use over the observations (below 1: one) */
};

/* The document: `size` bytes at `bytes` on success, else `message`. */
struct ErrscopeFigureDocument {
  unsigned char* bytes;
  size_t size;
  char* message;
};

/* The interface version the module was built with (ERRSCOPE_FIGURE_INTERFACE). */
int ErrscopeFigureInterface(void);
/* Draws the figure: 0 and the document's bytes, or nonzero and a message.
 * Never throws; release the document with ErrscopeReleaseFigure. */
int ErrscopeDrawFigure(const struct ErrscopeFigureRequest* request, struct ErrscopeFigureDocument* document);
void ErrscopeReleaseFigure(struct ErrscopeFigureDocument* document);

typedef int (*ErrscopeFigureInterfaceFunction)(void);
typedef int (*ErrscopeDrawFigureFunction)(const struct ErrscopeFigureRequest*, struct ErrscopeFigureDocument*);
typedef void (*ErrscopeReleaseFigureFunction)(struct ErrscopeFigureDocument*);

#ifdef __cplusplus
}
#endif

#endif
