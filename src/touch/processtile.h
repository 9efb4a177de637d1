#pragma once
// The process-goods tile thobjpr: a twin of the goods tile (touch/twintile.h) over the local
// tables or the store server by psqlquery. Goods that are not process goods add a line (or 1 to
// their line under thobjpr_accumulate_quantity); process goods (prmark not 0) open the recipe form
// prbom1 or prbom1k (thobjpr_bom_form) over a temporary recipe table and, once confirmed, add one
// main line and one "附" sub-line per chosen step under one group bpkno, all lines renumbered
// 1 .. n.
//
// The recipe form is an outside form, called through TouchHost::outsideForm with
//   cTaliasprbitem  the recipe table's name, table its file (SQLite with the big5 collation, as
//                   the host's file, holding the table of that name),
//   rows            the table's rows as maps (recno from 1, pkno, mkno, mkspec, mkname ...),
//   lnTradeqty 1, lnSaleprice 0, lnPrtradeqty 0, lnPramount 0, lnCancelmk 0;
// and it answers lnCancelmk (0: cancelled), lnPrtradeqty (the quantity of every line), lnPramount
// (the main line's unit price), lcPklist2, lcPklist3, and the chosen steps either written into the
// table (chomk 1, mkspec) or as `chosen`, a list of maps {recno, mkspec}. An answer whose quantity
// is no number above 0, or whose texts are wider than their columns, is refused with a message
// naming the field and nothing is written.

#include "touch/twintile.h"

namespace vm::touch {

// The recipe table's added columns and the widths an answer is held to.
inline constexpr int kRecipeListWidth = 250;       // pklist2, pklist3, mkspec2

// The message of a refused recipe answer, naming the field.
QString recipeQuantityText();                      // lnPrtradeqty of 0 or less
QString recipeWidthText(const QString &field, int width);

class thobjpr : public TwinTile
{
    Q_OBJECT
public:
    enum class End {
        Blank,        // no goods value: nothing at all
        Failed,       // a server statement failed: message, the order as before the touch
        Unknown,      // no such goods: message, totals and displays from the unchanged order
        Added,        // a new line
        Grown,        // 1 added to the goods' line
        Process,      // a main line with its sub-lines
        Cancelled,    // the recipe form was cancelled: nothing written
        Refused,      // the recipe answer was refused: message, nothing written
    };

    explicit thobjpr(TouchHost *host, QWidget *parent = nullptr);

    // The click of Shape3.
    End click();

protected:
    void runClick() override { click(); }

private:
    End recipe(TwinClick &c, Decimal cost);
};

} // namespace vm::touch
