#pragma once
// A real keyring daemon (gnome-keyring) for tests, on a private session bus so that a test never
// touches the desktop session of the machine:
//
//   int main(int argc, char **argv)
//   {
//       if (const std::optional<int> rc = vm::test::rerunOnPrivateSessionBus(argc, argv))
//           return *rc;                        // the run under dbus-run-session has ended
//       QApplication app(argc, argv);
//       ...
//   }
//
//   vm::test::PrivateKeyring keyring;         // in the run on the private bus
//   if (!keyring.start()) QSKIP(...);

#include <QProcess>

#include <optional>

namespace vm::test {

// Runs this test executable again under dbus-run-session, with a temporary home for the keyring's
// files, unless it already runs on such a bus: the exit code of that run, or nothing when this
// is the run on the private bus (or no dbus-run-session is installed).
std::optional<int> rerunOnPrivateSessionBus(int argc, char **argv);

// Whether this run is on the private session bus of rerunOnPrivateSessionBus.
bool onPrivateSessionBus();

// No keyring can be had in this run: the session bus address points nowhere, so a test never
// reaches the keyring of the desktop it runs on. Call before anything asks the keyring.
void withoutSessionBus();

class PrivateKeyring
{
public:
    PrivateKeyring() = default;
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring &) = delete;
    PrivateKeyring &operator=(const PrivateKeyring &) = delete;

    // Starts an unlocked gnome-keyring (secrets only) on the private bus and waits until it
    // serves; false off the private bus or when the daemon is missing or does not come up.
    bool start();
    bool isUp() const { return m_up; }

private:
    QProcess m_daemon;
    bool m_up = false;
};

} // namespace vm::test
