#pragma once
// The ordering form set: what every touch-screen ordering control gets when it is made. A host
// screen implements TouchHost; the controls reach the host's properties, containers and slots,
// boxes, order cursors, hooks, serial ports and outside forms only through it.

#include "platform/text/decimal.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class QSerialPort;
class QSqlQuery;
class QWidget;

namespace vm::db {
class BufferedView;
}

namespace vm::touch {

// The host's properties (the host sets what the classes only read; the classes write the page
// states, the current keys and the table map's selections as their screens say).
struct HostProperties
{
    bool psqlquery = false;                 // true: the server's prefixed tables
    // Slot counts of the containers.
    int pmtotbtn = 0, pktotbtn = 0, pgtotbtn = 0, pmtotbtns = 0, pmtotbtno = 0, pmtotbtnoi = 0,
        pmtotbtnp = 0, pmtotbtnpi = 0;
    // Page states: number of pages and the page shown (from 1).
    int ptsmpage = 0, ptsmpagen = 0, ptskpage = 0, ptskpagen = 0, ptsgpage = 0, ptsgpagen = 0;
    int ptsmpageo = 0, ptsmpageon = 0, ptsmpageoi = 0, ptsmpageoin = 0;
    int ptsmpagep = 0, ptsmpagepn = 0, ptsmpagepi = 0, ptsmpagepin = 0;
    QString ptsmenuno;                      // current menu (used padded to 10)
    int ptskno = 0, ptsgno = 0;
    QString ptsgsno;                        // current option group (used padded to 20)
    int ptsgxno = 0;
    QString podatatype = QStringLiteral("0");
    QString pmemo, prem;
    text::Decimal paddprice;
    bool pshowpic = false, pshowpri = false;
    int pdispport = 0;
    int pcmdtype = 0;                       // 0 order, 1 clear, 2 reserve, 3 change, 4 split, 5 merge, 6 merged checkout
    bool ptablesize = false, ptablemove = false;
    int pprepkno = 0;
    QString ppklist, pnowareano;
    int poldpkno = 0;
    QString poldtableno, poldtradeno, paddtableno;
    int paddtablepk = 0;
    bool paddmode = false, paddlock = false;
    QString poldareano;                     // the area of a change's first touch
};

// Variables of the host's scope that the classes read and never set.
struct HostVariables
{
    QString lcFont_Default_name = QStringLiteral("Noto Sans CJK TC");
    int lnFont_Default_size = 12;
    QString lcFont_Default_String;
    QString lcFont_Default_mark;            // "1": menu, kind and goods slots take their rows' looks
    qint64 lnTmbtn_default_color = 0, lnTkbtn_default_color = 0, lnTgbtn_default_color = 0,
           lnTsmbtn_default_color = 0;
    QString cQtydec = QStringLiteral("0"), cPridec = QStringLiteral("0"), cAmodec = QStringLiteral("0");
    QString cPripic, cQtypic;
    int nPshowipicx = 0;
    QString lcGnow_omemo;
    // The second-screen program the table map starts (a name on the search path or a path).
    QString secondScreenProgram = QStringLiteral("tsscreen2");
    // Where the second-screen file Scr2_data.DBF is written; empty = the working folder.
    QString secondScreenFolder;
};

// The host's own publics (the system never declares them).
struct HostPublics
{
    qint64 _xUseColor = 0, _xPayColor = 0, _xSavecolor = 0, _xEmptyColor = 0;
    QString _xAttachname = QStringLiteral("Attach"), _xService = QStringLiteral("Service"),
            _xDiscountname = QStringLiteral("Discount");
    int _xMobilemark = 0;
    QString _xSoftverno;
    QString _xSchno;
};

// A container of numbered slots: its member name, the slots' name, the properties of its slot
// count and page state (empty for none).
struct ContainerDef
{
    QString name;       // menuctn, kindctn, goodctn, menuctno ...
    QString slotName;   // mbtn, kbtn, gbtn, gbtno ...
    QString countProperty;
    QString pagesProperty, pageProperty;
    bool paged = true;
};
// The containers of the ordering form set.
const QList<ContainerDef> &containerDefs();
const ContainerDef *containerDef(const QString &name);

// What an outside form answers: accepted (false when the clerk left it), and its values by name
// (each control's screen lists them).
struct OutsideAnswer
{
    bool accepted = false;
    QVariantMap values;
};

class TouchHost
{
public:
    virtual ~TouchHost();

    virtual HostProperties &props() = 0;
    virtual HostVariables &vars() = 0;
    virtual HostPublics &publics() = 0;
    // A property by name (no case), for the controls that walk containers by their description; an
    // invalid value for a name that is none.
    QVariant hostProperty(const QString &name);
    bool setHostProperty(const QString &name, const QVariant &value);

    // A container, its slot n (1 ..) and its pager point1, by name without regard to case;
    // nullptr when the host has none.
    virtual QWidget *container(const QString &name) const = 0;
    virtual QWidget *slot(const QString &container, int n) const = 0;
    virtual QWidget *pager(const QString &container) const = 0;
    // stextbox1..11, getkey2..11, fgetkey2, xbrowse1 and the other members of form1 by name.
    virtual QWidget *member(const QString &name) const = 0;

    // The order cursors (outp_v, opitem_v, rent_v, rentitem_v, tstable_v) of the host's session.
    virtual db::BufferedView *cursor(const QString &name) const = 0;
    // The host's own SQLite file, and the server connection when psqlquery is set.
    virtual QSqlDatabase localData() const = 0;
    virtual QSqlDatabase serverData() const = 0;

    // The host actions a class triggers: shape7, shape9, shape48.
    virtual void touchShape(const QString &name) = 0;
    // timer1's enabled flag.
    virtual void setTimerEnabled(bool on) = 0;
    virtual bool timerEnabled() const = 0;

    // The pole display, the price display and the scale.
    virtual QSerialPort &vmmscom() = 0;
    virtual QSerialPort &vmmscom2() = 0;
    virtual QSerialPort &vmmscomqty() = 0;

    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    virtual QString machineName() const;
    // Starts a program without waiting for it (an argument list, never a shell line).
    virtual bool startProgram(const QString &program, const QStringList &arguments);

    // An outside form (tsbomadd1, tsbomadd2, mtsbomadd1, mtsbomadd2, tqtyadd, mtqtyadd, qtyadd,
    // flavorform, getitemg, gettsmenui2, output4, class2, class3, sptable, peopleadd, prbom1,
    // prbom1k) called with its arguments; the answer is its result, never a shared variable.
    virtual OutsideAnswer outsideForm(const QString &name, const QVariantMap &arguments) = 0;

    // The order as the controls share it: the counter imaxno and the tax rate (a percent) of
    // outp_v, the boxes by member name (a text box, or the text1 of a key input), the decimals
    // and the price mask of the host variables.
    // Raises the header's imaxno by one and gives it (0 without a header).
    int raiseLineCounter();
    text::Decimal taxRate() const;
    QString boxText(const QString &name) const;
    void setBoxText(const QString &name, const QString &text);
    int qtyDecimals() const;     // cQtydec
    int priceDecimals() const;   // cPridec
    int amountDecimals() const;  // cAmodec
    QString pricePicture() const; // cPripic: a QLineEdit input mask, empty for none

    // The server statements of this host's reads, kept prepared on their connection so that a
    // statement read again is sent once rather than prepared, run and dropped each time
    // (readRecords). nullptr when the statement cannot be prepared, with *error the server's
    // answer. forgetStatement drops one (a kept statement that failed is made again once).
    QSqlQuery *keptStatement(const QSqlDatabase &db, const QString &statement, QString *error = nullptr);
    void forgetStatement(const QSqlDatabase &db, const QString &statement);

private:
    struct KeptStatements;
    std::shared_ptr<KeptStatements> m_kept;   // made at the first kept statement
};

// A serial port's device from a port number: through the setting pole_display_ports
// ("1=/dev/ttyUSB0;2=/dev/ttyS1"), else port n is /dev/ttyS(n-1); empty for a port below 1.
QString serialDevice(int port);

} // namespace vm::touch
