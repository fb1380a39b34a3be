// The command line's options: what each one refuses (a usage error, status 2,
// the allowed values named on standard error with a hint to --help), the
// forms it accepts, and --help and --version.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/options.h"
#include "cli_run.h"
#include "support/scenario.h"

namespace errscope::testing {
namespace {

// Built on each call because examplesDir() is a function. The file has four fields and no names of
// its own, so a refusal lists the fields as 1, 2, 3, 4, and the cases for field 5 and for 'height'
// depend on that.
std::string trees() { return examplesDir() + "/trees.dat"; }

TEST(CommandLineOptions, RefusalsAreUsageErrorsNamingWhatIsAllowed) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // a part of the first line on standard error
  } cases[] = {
      {"unknown option", {"-s", "3", "-t", "4", "--colour", trees()}, "--colour"},
      {"unknown short option", {"-s", "3", "-t", "4", "-x", trees()}, "-x"},
      {"no file", {"-s", "3", "-t", "4"}, "FILE is required"},
      {"no standard", {"-t", "4", trees()}, "--standard is required"},
      {"no tested field", {"-s", "3", trees()}, "--tested is required"},
      {"two files", {"-s", "3", "-t", "4", trees(), trees()}, "not expected"},
      {"normality level off the menu", {"-s", "3", "-t", "4", "--normality-level", ".06", trees()},
       "\".06\" is not one of 0, .005, .01, .025, .05, .10, .25, .50, .75, .90, .95, .975, .99, .995"},
      {"normality level not a number", {"-s", "3", "-t", "4", "--normality-level", "five", trees()}, "\"five\""},
      {"two-sided level of 1", {"-s", "3", "-t", "4", "--level", "1", trees()}, "\"1\" is not a level between 0 and 1"},
      {"two-sided level whose half rounds to 0", {"-s", "3", "-t", "4", "--level", "1e-50", trees()}, "\"1e-50\""},
      {"two-sided level whose half rounds to .5", {"-s", "3", "-t", "4", "--level", ".99999999", trees()},
       "\".99999999\""},
      {"two-sided level with text after it", {"-s", "3", "-t", "4", "--level", ".05x", trees()}, "\".05x\""},
      {"confidence off the menu", {"-s", "3", "-t", "4", "--confidence", ".8", trees()},
       "\".8\" is not one of .75, .90, .95, .99"},
      {"proportion off the menu", {"-s", "3", "-t", "4", "--proportion", "95", trees()},
       "\"95\" is not one of .75, .90, .95, .99, .999"},
      {"unknown format", {"-s", "3", "-t", "4", "--format", "xml", trees()}, "xml"},
      {"unknown precision", {"-s", "3", "-t", "4", "--precision", "quad", trees()}, "quad"},
      {"field count of 0", {"-s", "3", "-t", "4", "--fields", "0", trees()}, "--fields"},
      {"field count not a number", {"-s", "3", "-t", "4", "--fields", "four", trees()}, "--fields"},
      // Whole numbers in decimal digits only, in range.
      {"field count in hexadecimal", {"-s", "3", "-t", "4", "--fields", "0x4", trees()},
       "\"0x4\" is not a whole number from 2 to 100000000"},
      {"field count with a sign", {"-s", "3", "-t", "4", "--fields", "+4", trees()}, "\"+4\" is not a whole number"},
      {"field count with a blank", {"-s", "3", "-t", "4", "--fields", " 4", trees()}, "\" 4\" is not a whole number"},
      {"thread count in hexadecimal", {"-s", "3", "-t", "4", "--threads", "0x4", trees()},
       "\"0x4\" is not a whole number from 1 to 1024"},
      {"field count beyond any int", {"-s", "3", "-t", "4", "--fields", "4294967300", trees()}, "\"4294967300\""},
      {"figure size beyond any int", {"-s", "3", "-t", "4", "--plot-size", "4294967496x150", trees()},
       "WIDTHxHEIGHT"},
      {"append without a file", {"-s", "3", "-t", "4", "--append", trees()}, "--append requires --output"},
      {"an empty output name", {"-s", "3", "-t", "4", "-o", "", trees()}, "an empty file name"},
      {"an empty figure name", {"-s", "3", "-t", "4", "--plot", "", trees()}, "an empty file name"},
      {"figure of an unknown kind", {"-s", "3", "-t", "4", "--plot", "fig.jpg", trees()},
       "\"fig.jpg\" does not end in .svg, .pdf or .png"},
      {"figure size without x", {"-s", "3", "-t", "4", "--plot-size", "800", trees()}, "WIDTHxHEIGHT"},
      {"figure size too small", {"-s", "3", "-t", "4", "--plot-size", "100x100", trees()}, "WIDTHxHEIGHT"},
      {"figure narrower than legible", {"-s", "3", "-t", "4", "--plot-size", "639x480", trees()},
       "a width of 640 to 10000 and a height of 480 to 10000"},
      {"figure lower than legible", {"-s", "3", "-t", "4", "--plot-size", "640x479", trees()}, "WIDTHxHEIGHT"},
      {"figure beyond the largest", {"-s", "3", "-t", "4", "--plot-size", "10001x480", trees()}, "WIDTHxHEIGHT"},
      {"standard field beyond the file", {"-s", "5", "-t", "4", trees()},
       "standard field 5: there is no field with that number (the file has 4)"},
      {"tested field of 0", {"-s", "3", "-t", "0", trees()}, "tested field 0: there is no field with that number"},
      {"field name the file lacks", {"-s", "height", "-t", "4", trees()},
       "standard field \"height\": no field has that name (the fields are 1, 2, 3, 4)"},
      {"same field twice", {"-s", "3", "-t", "1,3", trees()}, "the standard and the tested field are the same (field 3)"},
      {"names that do not fit the fields", {"-s", "3", "-t", "4", "--names", "a,b,c", trees()},
       "--names gives 3 names for 4 fields"},
      {"missing values neither stopped nor skipped", {"-s", "3", "-t", "4", "--missing", "zero", trees()}, "zero"},
      {"no threads", {"-s", "3", "-t", "4", "--threads", "0", trees()}, "--threads"},
      // The choices are words; their numeric codes are refused.
      {"a format's code", {"-s", "3", "-t", "4", "--format", "1", trees()}, "\"1\" is not one of screen, json, csv"},
      {"a rule's code", {"-s", "3", "-t", "4", "--missing", "1", trees()}, "\"1\" is not one of stop, skip"},
      {"a precision's code", {"-s", "3", "-t", "4", "--precision", "0", trees()},
       "\"0\" is not one of single, double"},
      {"a comment character that starts numbers", {"-s", "3", "-t", "4", "--comment", "-", trees()},
       "\"-\" is not one character other than"},
      {"a comment of two characters", {"-s", "3", "-t", "4", "--comment", "//", trees()}, "\"//\""},
      {"both heading rules", {"-s", "3", "-t", "4", "--heading", "--no-heading", trees()},
       "--heading excludes --no-heading"},
      {"threads not a number", {"-s", "3", "-t", "4", "--threads", "all", trees()}, "--threads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = runCli(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.rfind("errscope: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("\nTry 'errscope --help' for more information.\n"), std::string::npos) << run.err;
  }
}

// Calls the parser directly, so f.dat is just a name and the field names stay text, not yet looked
// up in a file.
TEST(CommandLineOptions, LevelsAreMatchedByValueAndDefaultsAreTheDialoguesCommonChoices) {
  std::ostringstream out, err;
  // The list is taken by value, so the program name can be put in front without touching the
  // caller's arguments.
  const auto parse = [&](std::vector<const char*> args) {
    args.insert(args.begin(), "errscope");
    return ParseCommandLine(static_cast<int>(args.size()), args.data(), out, err);
  };
  const ParsedCommandLine defaults = parse({"-s", "1", "-t", "2", "f.dat"});
  // Stops the test here on a refusal, since the lines below dereference the options.
  ASSERT_TRUE(defaults.options);
  // Reference 6 is the level .05: the normality menu is numbered from 2, so its fifth entry has
  // number 6.
  EXPECT_EQ(defaults.options->choices.normalityReference, 6);
  EXPECT_EQ(defaults.options->choices.twoSidedLevel, 0.05);
  // The confidence and proportion menus are numbered from 1, and .95 is third in both.
  EXPECT_EQ(defaults.options->choices.confidenceReference, 3);
  EXPECT_EQ(defaults.options->choices.proportionReference, 3);
  EXPECT_EQ(defaults.options->format, OutputFormat::Screen);

  struct Case {
    const char* level;
    // One more than the level's place on the menu: 0 is first and gives 2, .10 is sixth and gives
    // 7, .995 is fourteenth and gives 15.
    int column;
  } levels[] = {{"0", 2}, {".005", 3}, {"0.10", 7}, {".1", 7}, {"1e-1", 7}, {".5", 9}, {".995", 15}};
  // 0.10, .1 and 1e-1 are spellings of one value and must all give 7, though none is written as
  // the menu writes it.
  for (const Case& c : levels) {
    SCOPED_TRACE(c.level);
    const ParsedCommandLine parsed = parse({"-s", "1", "-t", "2", "--normality-level", c.level, "f.dat"});
    ASSERT_TRUE(parsed.options);
    EXPECT_EQ(parsed.options->choices.normalityReference, c.column);
  }
  // Mixes the accepted forms: a value after an equals sign, as the next argument, or attached to a
  // short option as in -t4.
  const ParsedCommandLine gnu = parse({"--standard=volume", "-t", "girth,height", "-t4", "--confidence=0.99",
                                       "--proportion", ".999", "--format=csv", "-q", "f.dat"});
  ASSERT_TRUE(gnu.options);
  EXPECT_EQ(gnu.options->standard, "volume");
  // A repeated -t adds to the list instead of replacing it; commas split each value, and the order
  // given is kept.
  EXPECT_EQ(gnu.options->tested, (std::vector<std::string>{"girth", "height", "4"}));
  // 0.99 matches the menu's .99, the fourth entry; .999 below is the fifth proportion.
  EXPECT_EQ(gnu.options->choices.confidenceReference, 4);
  EXPECT_EQ(gnu.options->choices.proportionReference, 5);
  EXPECT_EQ(gnu.options->format, OutputFormat::Csv);
  EXPECT_TRUE(gnu.options->quiet);
}

TEST(CommandLineOptions, ChoicesAreWordsInAnyLetterCase) {
  std::ostringstream out, err;
  const char* args[] = {"errscope", "--format", "JSON", "--missing", "Skip", "--precision", "DOUBLE", "--comment", "#",
                        "--no-heading", "-s", "1", "-t", "2", "f.dat"};
  const ParsedCommandLine parsed = ParseCommandLine(15, args, out, err);
  ASSERT_TRUE(parsed.options) << err.str();
  EXPECT_EQ(parsed.options->format, OutputFormat::Json);
  EXPECT_TRUE(parsed.options->skipMissing);
  EXPECT_EQ(parsed.options->precision, Precision::Double);
  EXPECT_EQ(parsed.options->comment, '#');
  EXPECT_EQ(parsed.options->heading, false);
}

// Both 8 and 10 are field counts in range, so an octal reading would raise no error and only the
// parsed value can show it.
TEST(CommandLineOptions, AFieldCountWithALeadingZeroIsDecimal) {
  std::ostringstream out, err;
  const char* args[] = {"errscope", "-s", "1", "-t", "2", "--fields", "010", "f.dat"};
  // The 8 counts the entries of args, program name included, and must change with them.
  const ParsedCommandLine parsed = ParseCommandLine(8, args, out, err);
  ASSERT_TRUE(parsed.options) << err.str();
  EXPECT_EQ(parsed.options->fields, 10);  // not octal 8
}

TEST(CommandLineOptions, HelpDocumentsEveryOptionAndVersionNamesTheProgram) {
  const CliRun help = runCli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  for (const char* option : {"--standard", "--tested", "--fields", "--names", "--normality-level", "--level",
                             "--confidence", "--proportion", "--format", "--output", "--append", "--plot",
                             "--plot-size", "--precision", "--decimal-comma", "--binary-values", "--missing", "--threads", "--quiet",
                             "--help", "--version", "Exit status"}) {
    SCOPED_TRACE(option);
    EXPECT_NE(help.out.find(option), std::string::npos) << help.out;
  }
  // A GNU program's help: within 80 columns, the choices as words, none of
  // the option parser's own labels.
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    EXPECT_LE(line.size(), 80u);
    for (const char* internal : {"TEXT", "REQUIRED", "value in", "->", "OR {", "Needs:", "Excludes:"})
      EXPECT_EQ(line.find(internal), std::string::npos);
  }
  for (const char* choice : {"--format=screen|json|csv", "--missing=stop|skip", "--precision=single|double",
                             "--heading", "--no-heading", "--comment=CHAR"})
    EXPECT_NE(help.out.find(choice), std::string::npos) << choice;
  EXPECT_EQ(help.out.find("long double"), std::string::npos);
  const CliRun version = runCli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "errscope 1.0\n");
}

}  // namespace
}  // namespace errscope::testing
