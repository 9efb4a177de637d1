#include "framework/phrasepicker.h"

#include "framework/formfactory.h"
#include "framework/showgrid.h"

namespace vm {

void registerPhrasePicker()
{
    if (FormFactory::instance().has(phrasePickerName()))
        return;
    SeekDef def;
    def.name = phrasePickerName();
    def.caption = QStringLiteral("片語選擇視窗");
    def.view = QStringLiteral("phrase_sv");
    def.columns = {{QStringLiteral("phrasename"), QStringLiteral("片  語  內  容")},
                   {QStringLiteral("phraseno"), QStringLiteral("代號")}};
    // The standard form set, placed where the input asks; the phrase as the phrase field holds
    // it (40 bytes); OK over no phrase answers a blank text.
    def.formSet = QStringLiteral("stdforms");
    def.answerBytes = 40;
    def.blankOnEmptyOk = true;
    registerSeekWindow(def);
}

} // namespace vm
