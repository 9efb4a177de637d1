#pragma once
// The application context: one object holding the public variables of a run (the settings
// variables kept in the settings file and the run-time variables set at every start). Members keep
// their public names (_xsysmark, _xtoday, _xUr, ...) so code and settings file read alike.
//
// Reach it with vm::app() (or vm::AppContext::instance()). Everything runs on the GUI thread.

#include <QColor>
#include <QDate>
#include <QHash>
#include <QString>

#include <optional>

namespace vm {

// The rights cells of the login: 60 menu pads by 200 bars. A cell is "false" (never filled) until
// the login stores the user's ten-character rights string for that menu function in it.
class RightsTable
{
public:
    static constexpr int kPads = 60;
    static constexpr int kBars = 200;

    // The rights string of the cell, or nothing while the cell was never filled (also outside 1..60/1..200).
    std::optional<QString> cell(int pad, int bar) const;
    // Fills one cell; pads and bars outside the table are ignored.
    void setCell(int pad, int bar, const QString &rights);
    // Every cell back to false.
    void clear() { m_cells.clear(); }
    bool isEmpty() const { return m_cells.isEmpty(); }

private:
    QHash<int, QString> m_cells; // key (pad - 1) * kBars + (bar - 1)
};

class AppContext
{
public:
    static AppContext &instance();

    // Every variable back to its value before the start (empty texts, zeros, the defaults of the
    // settings variables that have one). The program folder is kept.
    void reset();

    // The site folder: the current folder when the context was first used, unless set (tests do).
    QString programFolder() const;
    void setProgramFolder(const QString &folder);
    // A path below the program folder.
    QString programPath(const QString &relative) const;

    // Settings string by its character: "1" or "" string 1, "2".."9", "0", "a".."j" (trimmed,
    // case-insensitive for the letters). Null for any other character.
    QString *sysmark(const QString &which);
    const QString *sysmark(const QString &which) const;

    // The folder of temporary files as a full path ending in '/': _xtemppath, taken relative to the
    // program folder when it is not absolute. Empty when _xtemppath is blank.
    QString tempFolder() const;

    // The background colour of the standard forms from _xformrgb (red + 256 green + 65536 blue).
    QColor formColor() const;

    // ---- settings variables (kept in the settings file sysinit.ovl) ----
    QString _xsysmark;                            // string 1
    QString _xsysmark2, _xsysmark3, _xsysmark4, _xsysmark5, _xsysmark6, _xsysmark7, _xsysmark8,
        _xsysmark9, _xsysmark0;                   // strings 2 to 9 and 0
    QString _xsysmarka, _xsysmarkb, _xsysmarkc, _xsysmarkd, _xsysmarke, _xsysmarkf, _xsysmarkg,
        _xsysmarkh, _xsysmarki, _xsysmarkj;       // strings a to j
    QString _xtitle, _xaddress, _xtel, _xfax, _xmail, _xip, _xetitle, _xeaddress1, _xeaddress2;
    QString _xtemppath;
    QString _xbkdisk;
    QString _xbkdir = QStringLiteral("VM_BACK");
    double _xformrgb = 0;
    QString _xprogram;
    QString _xoldverno;
    QString _xsyspath;
    QString _xprgver;
    QString _xlog_head;
    double _xcpymk = 0;
    QString _xtouchmode;
    QString _ysysmark, _ysysmark2, _ysysmark3, _ysysmark4, _ysysmark5, _ysysmark6, _ysysmark7,
        _ysysmark8, _ysysmark9, _ysysmark0;      // snapshot copies for the settings comparison

    // ---- run-time variables (set afresh at every start) ----
    QDate _xtoday;
    QString _xnowuser;
    QString _xnowpwd;                              // memory only, never written anywhere
    RightsTable _xUr;
    bool _xurt = false;
    QString _xsysrunid;
    QString _xtfile;
    QString _xalias;
    QString _xsethelp;
    double _xtop1 = 0, _xtop2 = 0, _xtop3 = 0, _xtop4 = 0;
    double _xleft1 = 0, _xleft2 = 0, _xleft3 = 0, _xleft4 = 0;
    QString _xdtglist, _xnowdtgno;
    double _xdtgmark = 0;
    std::optional<double> _xconnectionid;          // never set by this application
    QString _xverno;
    // Declared by the main program: the caller-ID station and the shared decimals and masks.
    QString _xtelidno;
    double _xtelstatus = 0;
    QString cQtydec, cPridec, cAmodec, cQtypic, cPripic, cAmopic;

    // ---- environment derived by Init (modes 1 and 2) ----
    QString dateFormatCode = QStringLiteral("0"); // date_format in force: the code for vm::text dates
    bool statusBarVisible = false;                 // show_status_bar "1"
    bool nullsAsBlank = false;                     // show_null_marker "0"
    QString helpFile;                              // the help table of the site when present
    bool started = false;                          // between Init mode 1 and mode 0
    bool reducedStart = false;                     // started by mode 3: six variables are not kept

private:
    AppContext();
    QString m_programFolder;
};

inline AppContext &app() { return AppContext::instance(); }

} // namespace vm
