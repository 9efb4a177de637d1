#pragma once
// seekphra: the phrase picker that the text inputs open on a double click. A modal seek window
// "片語選擇視窗" over the phrase table's seek view phrase_sv: the phrases whose text sorts at or
// after the start text, in phrase-text order, with the columns "片  語  內  容" (phrasename) and
// "代號" (phraseno). Its form set is the standard one (stdforms); it is placed at the top and left
// it is given. A pick answers the row's phrasename padded to the field's 40 bytes; OK over an
// empty list answers a blank text; cancel answers "NOSHOW".

#include <QString>

namespace vm {

// Makes seekphra openable through the form factory (once; later calls change nothing).
void registerPhrasePicker();

// The window's name.
inline QString phrasePickerName() { return QStringLiteral("seekphra"); }

} // namespace vm
