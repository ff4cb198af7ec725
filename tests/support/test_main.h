// What the one main() of the test programs (rdxc_test_main) gives them. Every
// program runs with a temporary folder of its own, the settings inside it
// (XDG_CONFIG_HOME), and an application object: "widgets" (a QApplication),
// "gui" (a QGuiApplication), "core" (a QCoreApplication) or "none", as the
// program's build says (rdxc_add_test APP) unless RDXC_TEST_APP names one.
// Windows go to the offscreen platform unless QT_QPA_PLATFORM says otherwise;
// with "none" the library picks it itself.
#pragma once

#include <QByteArray>
#include <QTemporaryDir>

namespace rdxc::test {

// The program's temporary folder, removed when it ends.
const QTemporaryDir& WorkDir();

// The kind of application object the program made: "widgets", "gui", "core" or "none".
const QByteArray& ApplicationKind();

}  // namespace rdxc::test
