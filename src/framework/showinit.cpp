/*
 * Key and position are set on the form first, so they hold even when it has no data session or
 * ctm_sv cannot be opened; only the list is then left unread.
 */
#include "framework/showinit.h"

#include "framework/getkey.h"
#include "framework/stdforms.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"

namespace vm {

void Showinit(stdforms &form, const QString &key, double top, double left)
{
    form.pkeyvalue = key;
    // unitsToPixels gives the vertical distance as x and the horizontal as y, so they are swapped
    // for move().
    form.move(stdforms::unitsToPixels(top, left).transposed());
    db::DataSession *session = formSession(&form);
    if (!session)
        return;
    db::BufferedView *v = session->view(QStringLiteral("ctm_sv"));
    if (!v)
        v = session->openView(QStringLiteral("ctm_sv"), false);
    if (!v)
        return;
    // Set before the requery, which reads the list from this key.
    v->setStartValue(key);
    v->requery();
}

} // namespace vm
