// The record window's pick-file rules: the reader a file gets by its own name (never by its
// folders), and the path a saved pick file goes to.
#include <gtest/gtest.h>

#include "display/PickFileRules.h"

TEST(PickFileRules, FormatByTheFilesOwnNameInAnyCase) {
  struct Case {
    const char* path;
    PickFileFormat format;
  };
  for (const Case& c : {Case{"/data/DAT_0001.fir", PickFileFormat::Fir},
                        Case{"/data/DAT_0001.FIR", PickFileFormat::Fir},
                        Case{"/data/DAT_0001.pck", PickFileFormat::Reflexw},
                        Case{"/data/DAT_0001.Pck", PickFileFormat::Reflexw},
                        Case{"/data/x.fir.pck", PickFileFormat::Fir},   // ".fir" wins
                        Case{"/data/x.pck.bak", PickFileFormat::Reflexw},  // anywhere in the name
                        Case{"/data.fir/x.pck", PickFileFormat::Reflexw},  // not by the folder
                        Case{"/data.pck/x.txt", PickFileFormat::Unknown},
                        Case{"fir", PickFileFormat::Unknown},
                        Case{"", PickFileFormat::Unknown}}) {
    EXPECT_EQ(PickFileFormatOf(c.path), c.format) << c.path;
  }
}

TEST(PickFileRules, SavePathJoinsFolderNameAndExtension) {
  EXPECT_EQ(PickFilePath("/data", "DAT_0001", "pck"), "/data/DAT_0001.pck");
  EXPECT_EQ(PickFilePath("/data/", "DAT_0001", "fir"), "/data/DAT_0001.fir");
  EXPECT_EQ(PickFilePath("", "x.y", "fir"), "x.y.fir");
  EXPECT_EQ(PickFileExtension(PickFileFormat::Fir), "fir");
  EXPECT_EQ(PickFileExtension(PickFileFormat::Reflexw), "pck");
}
