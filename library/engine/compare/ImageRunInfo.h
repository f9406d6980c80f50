// The records and state of the image run, kept by the comparison object
// from one run to the next ClearData or run.
#pragma once

#include <QString>
#include <vector>

#include "com/types.h"

// One image of the image run.
struct stImageCompareInfo {
    QString SorPath;          // source image; empty for a compare-only entry
    QString ComPath;          // paired compare image; empty when none
    QString ResultPath;       // result bitmap; set only when the pair differs and it was written
    QString ResultMissing;    // why a differing pair has no result bitmap
    BOOL Differ = FALSE;      // the pair differs
    QString EvidenceString1;  // per-file setting's first text, or why the image is faulty
    QString EvidenceString2;  // per-file setting's second text
    BOOL Valid = TRUE;        // FALSE: an image that could not be loaded or compared
    QString Key;              // hierarchy key of the source image
};

// What the image run keeps between its steps.
struct CImageRunState {
    std::vector<stImageCompareInfo> Records;  // in folder-listing order, then the compare-only entries
    QString DeferDir;    // result folder with its trailing separator, once made
    QString RunError;    // set when the run cannot go on (no result folder, an unreadable compare folder)
};
