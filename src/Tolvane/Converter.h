// Converter.h - the conversion of a share database into the xmlpipe2 feed.
#pragma once

#include "BigDB/RecordStream.h"
#include "Tolvane/BufferedOutput.h"
#include "fieldtext/FieldPreparer.h"

#include <string>

namespace tolvane {

// The feed of the database at Path, its texts decoded with CodePage (WriteFeed). Errors are raised, never
// caught: EFOpenError when the database cannot be opened; EEncodingError, once the database is open and
// before anything is written, when the system cannot decode CodePage. What the last 0 to 127 bytes of the
// feed need is a Flush of Out by the caller.
void ConvertDatabase(const std::string& Path, int CodePage, TBufferedOutput& Out);

// The feed of the database open in Stream: the header, one document per whole record, ids from 1 in file
// order, and the footer (FeedFormat.h). A file whose size the system can tell has as many records as its size
// at open holds; a pipe is read to its end. A record that cannot be read whole ends the run with EInOutError,
// before any of it is written. A stream whose records are not of a share record's size raises
// std::length_error before anything is written.
void WriteFeed(TRecordStream& Stream, const TFieldPreparer& Preparer, TBufferedOutput& Out);

} // namespace tolvane
