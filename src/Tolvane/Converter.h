// Converter.h - the conversion of a share database into the xmlpipe2 feed.
#pragma once

#include "BigDB/RecordStream.h"
#include "Tolvane/BufferedOutput.h"
#include "fieldtext/FieldPreparer.h"

#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// Written when the program is started without an argument.
inline constexpr std::string_view UsageLine = "Tolvane \"name_file_DB_Vesquin.dat\"";

// The feed's schema, lines 1 to 8 with their CR LF ends. Written as one line, it gets one more CR LF, which
// makes the empty ninth line.
inline constexpr std::string_view FeedHeader = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                               "<sphinx:docset>\r\n"
                                               "<sphinx:schema>\r\n"
                                               "<sphinx:field name=\"nic\"/>\r\n"
                                               "<sphinx:field name=\"fname\"/>\r\n"
                                               "<sphinx:field name=\"tth\"/>\r\n"
                                               "<sphinx:field name=\"ext\"/>\r\n"
                                               "</sphinx:schema>\r\n";
static_assert(FeedHeader.size() == 206);

// The feed's end; written as one line, it gets one more CR LF, which makes the empty last line.
inline constexpr std::string_view FeedFooter = "</sphinx:docset>\r\n";

// Run the conversion on the command-line arguments (program name excluded, empty ones dropped): the usage
// line without an argument; nothing for a path that names nothing or a directory; otherwise the feed of the
// database, its texts decoded with CodePage. Errors are raised, never caught: EEncodingError, once the
// database is open and before anything is written, when the system cannot decode CodePage. What the last
// 0 to 127 bytes of the feed need is a Flush of Out by the caller.
void ConvertDatabase(const std::vector<std::string>& Arguments, int CodePage, TBufferedOutput& Out);

// The feed of the database open in Stream: the header, one document per whole record, ids from 1 in file
// order, and the footer. A file whose size the system can tell has as many records as its size at open
// holds; a pipe is read to its end. A record that cannot be read whole ends the run with EInOutError,
// before any of it is written. A stream whose records are not of a share record's size raises
// std::length_error before anything is written.
void WriteFeed(TRecordStream& Stream, const TFieldPreparer& Preparer, TBufferedOutput& Out);

} // namespace tolvane
