// XmlText.h - UTF-8 text made safe as XML character data.
#pragma once

#include <string>
#include <string_view>

namespace tolvane {

// Text as it may stand between two tags of an XML 1.0 document: '&', '<' and '>' written as entity
// references, and the characters XML 1.0 does not allow (the control characters but tab, LF and CR, and
// U+FFFE and U+FFFF) dropped. Other bytes pass unchanged.
std::string XmlText(std::string_view Utf8);

} // namespace tolvane
