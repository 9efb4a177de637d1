#pragma once
// Sending a fax through the fax server's client programs (HylaFAX: faxstat tests the server,
// sendfax hands the document over). The four steps share one FaxSession, which holds the server,
// the document, the status npassokmark and the job number njobno:
//    1 connected          -1 connecting failed               (MSFaxon)
//    2 document set       -2 no document, or it cannot be read (MSFaxSetdoc)
//    3 fax handed over    -3 no fax number, or sending failed   (MSFaxsend)
// The programs are the settings fax_faxstat_program and fax_sendfax_program (on the search path
// by default); they run with argument lists, never through a shell.

#include <QString>

namespace vm {

struct FaxSession
{
    QString server;       // host or host:port of the fax server
    QString document;     // absolute path of the document file
    bool connected = false;
    int npassokmark = 0;
    int njobno = 0;       // the server's job number of the last fax handed over
};

// Connects to the fax server: without a server this computer's name, else the first
// blank-separated word of it.
void MSFaxon(FaxSession &fax, const QString &server = QString());
// Sets the document to send. An empty name shows "W未設定傳真文件檔!".
void MSFaxSetdoc(FaxSession &fax, const QString &file);
// Sends the document to the recipient's fax number without a cover page. Without a number
// "W未設定傳真號碼!" is shown and the document is left as it is. The sender's fax number has no
// place in a fax without a cover page and is not used.
void MSFaxsend(FaxSession &fax, const QString &recipientName, const QString &faxNumber = QString(),
               const QString &senderName = QString(), const QString &senderFax = QString());
// Forgets the document and the server.
void MSFaxoff(FaxSession &fax);

} // namespace vm
