#pragma once

// How every test program runs a test class: what Qt's QTEST_MAIN does (the class's initMain(), the
// application, then the test functions), with the other threads' messages relayed to the main thread
// (messages_fils.h).

#include <type_traits>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>

namespace talvo::tests
{

using LanceurTest = int (*)(int argc, char** argv, const char* fichier);

int executerTest(QObject* test, int argc, char** argv);

template <typename Test, typename Application> int lancerTest(int argc, char** argv, const char* fichier)
{
    QTest::Internal::callInitMain<Test>();
    if constexpr (std::is_void_v<Application>) {
        Test test;
        QTest::setMainSourcePath(fichier);
        return executerTest(&test, argc, argv);
    } else {
        Application application(argc, argv);
        application.setAttribute(Qt::AA_Use96Dpi, true);
        Test test;
        QTest::setMainSourcePath(fichier);
        return executerTest(&test, argc, argv);
    }
}

} // namespace talvo::tests
