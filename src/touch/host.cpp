#include "touch/host.h"

#include <QProcess>
#include <QSysInfo>

#include <variant>

namespace vm::touch {

namespace {

using Member = std::variant<bool HostProperties::*, int HostProperties::*, QString HostProperties::*,
                            text::Decimal HostProperties::*>;

const QList<std::pair<const char *, Member>> &propertyMembers()
{
    using P = HostProperties;
    static const QList<std::pair<const char *, Member>> m{
        {"psqlquery", &P::psqlquery}, {"pmtotbtn", &P::pmtotbtn}, {"pktotbtn", &P::pktotbtn},
        {"pgtotbtn", &P::pgtotbtn}, {"pmtotbtns", &P::pmtotbtns}, {"pmtotbtno", &P::pmtotbtno},
        {"pmtotbtnoi", &P::pmtotbtnoi}, {"pmtotbtnp", &P::pmtotbtnp}, {"pmtotbtnpi", &P::pmtotbtnpi},
        {"ptsmpage", &P::ptsmpage}, {"ptsmpagen", &P::ptsmpagen}, {"ptskpage", &P::ptskpage},
        {"ptskpagen", &P::ptskpagen}, {"ptsgpage", &P::ptsgpage}, {"ptsgpagen", &P::ptsgpagen},
        {"ptsmpageo", &P::ptsmpageo}, {"ptsmpageon", &P::ptsmpageon}, {"ptsmpageoi", &P::ptsmpageoi},
        {"ptsmpageoin", &P::ptsmpageoin}, {"ptsmpagep", &P::ptsmpagep}, {"ptsmpagepn", &P::ptsmpagepn},
        {"ptsmpagepi", &P::ptsmpagepi}, {"ptsmpagepin", &P::ptsmpagepin}, {"ptsmenuno", &P::ptsmenuno},
        {"ptskno", &P::ptskno}, {"ptsgno", &P::ptsgno}, {"ptsgsno", &P::ptsgsno}, {"ptsgxno", &P::ptsgxno},
        {"podatatype", &P::podatatype}, {"pmemo", &P::pmemo}, {"prem", &P::prem}, {"paddprice", &P::paddprice},
        {"pshowpic", &P::pshowpic}, {"pshowpri", &P::pshowpri}, {"pdispport", &P::pdispport},
        {"pcmdtype", &P::pcmdtype}, {"ptablesize", &P::ptablesize}, {"ptablemove", &P::ptablemove},
        {"pprepkno", &P::pprepkno}, {"ppklist", &P::ppklist}, {"pnowareano", &P::pnowareano},
        {"poldpkno", &P::poldpkno}, {"poldtableno", &P::poldtableno}, {"poldtradeno", &P::poldtradeno},
        {"paddtableno", &P::paddtableno}, {"paddtablepk", &P::paddtablepk}, {"paddmode", &P::paddmode},
        {"paddlock", &P::paddlock},
    };
    return m;
}

const Member *findMember(const QString &name)
{
    for (const auto &[n, m] : propertyMembers())
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

} // namespace

const QList<ContainerSpec> &containerSpecs()
{
    auto c = [](const char *n, const char *slot, const char *count, const char *pages, const char *page) {
        return ContainerSpec{QString::fromLatin1(n), QString::fromLatin1(slot), QString::fromLatin1(count),
                             QString::fromLatin1(pages), QString::fromLatin1(page), *pages != 0};
    };
    static const QList<ContainerSpec> specs{
        c("menuctn", "mbtn", "pmtotbtn", "ptsmpage", "ptsmpagen"),
        c("kindctn", "kbtn", "pktotbtn", "ptskpage", "ptskpagen"),
        c("goodctn", "gbtn", "pgtotbtn", "ptsgpage", "ptsgpagen"),
        c("menuctns", "gbtns", "pmtotbtns", "", ""),
        c("menuctno", "gbtno", "pmtotbtno", "ptsmpageo", "ptsmpageon"),
        c("menuctnoi", "gbtnoi", "pmtotbtnoi", "ptsmpageoi", "ptsmpageoin"),
        c("menuctnp", "gbtnp", "pmtotbtnp", "ptsmpagep", "ptsmpagepn"),
        c("menuctnpi", "gbtnpi", "pmtotbtnpi", "ptsmpagepi", "ptsmpagepin"),
    };
    return specs;
}

const ContainerSpec *containerSpec(const QString &name)
{
    for (const ContainerSpec &s : containerSpecs())
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

TouchHost::~TouchHost() = default;

QVariant TouchHost::hostProperty(const QString &name)
{
    const Member *m = findMember(name);
    if (!m)
        return {};
    HostProperties &p = props();
    return std::visit([&](auto member) -> QVariant {
        using T = std::decay_t<decltype(p.*member)>;
        if constexpr (std::is_same_v<T, text::Decimal>)
            return (p.*member).toString();
        else
            return QVariant::fromValue(p.*member);
    }, *m);
}

bool TouchHost::setHostProperty(const QString &name, const QVariant &value)
{
    const Member *m = findMember(name);
    if (!m)
        return false;
    HostProperties &p = props();
    std::visit([&](auto member) {
        using T = std::decay_t<decltype(p.*member)>;
        if constexpr (std::is_same_v<T, text::Decimal>)
            p.*member = text::Decimal::fromString(value.toString());
        else
            p.*member = value.value<T>();
    }, *m);
    return true;
}

QString TouchHost::machineName() const
{
    return QSysInfo::machineHostName();
}

bool TouchHost::startProgram(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

QString serialDevice(int port)
{
    return poleDisplayDevice(QString::number(port));
}

} // namespace vm::touch
