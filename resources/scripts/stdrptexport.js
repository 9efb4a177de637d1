// Export of a report window's rows to a spreadsheet through the spreadsheet report engine.
// The export copies this file under the name ex_ plus the window's name; change that copy
// (the window's adjust button, export option) to shape the export of that window.
//
// What the script sees:
//   fields        the report table's field names
//   rows          the report table, one object per row (rows[0].name ...)
//   eprint(setup) the spreadsheet report engine over the report table
//   exportCsv()   the raw comma-separated export of the report table
//   msgbox(text)  a message box, its code letter first ("S...", "Y...")
//   _xtitle, _xaddress, _xtel, _xfax, _xtoday ...  the company's data
//
// A column of eprint: "T,d,wwww,fs,zz,cc,caption,expression": type (S sums the column, X hides
// it, C plain), decimals of the sums, width, font (1 標楷體, 2 新細明體) and style (1 regular,
// 2 bold, 3 italic), size, two unused places, caption, and a field or an expression over the
// row's fields. column() below lays the places out.

function pad(value, width) {
    var text = String(value);
    while (text.length < width)
        text = " " + text;
    return text;
}

function column(type, decimals, width, font, size, caption, expression) {
    return type + "," + decimals + "," + pad(width, 4) + "," + font + "," + pad(size, 2) + ",00,"
        + caption + "," + expression;
}

var columns = [];
for (var i = 0; i < fields.length; ++i)
    columns.push(column("C", 0, 12, "11", 11, fields[i], fields[i]));

eprint({
    cFldtype: columns,
    nmidcol: 1,
    cfunction: "",
    ncontentline: 1,
    nlinetype: 1,
    cEndprg: "*"
});
