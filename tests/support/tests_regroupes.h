// Several test classes in one program: QTEST_MAIN and its variants register the class under its source
// file's name, and the program's main (tests_regroupes.cpp) runs the one its first argument names, in a
// process of its own as a program of its own would. The test programs of a folder are built this way.
#pragma once

#include <type_traits>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>

namespace talvo::tests
{

using LanceurTest = int (*)(int argc, char** argv, const char* fichier);

bool enregistrerTest(const char* fichier, LanceurTest lanceur);
// QTest::qExec, with the other threads' messages relayed to the main thread (messages_fils.h).
int executerTest(QObject* test, int argc, char** argv);

// What Qt's QTEST_MAIN does: the class's initMain(), the application, then the test functions.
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

#undef QTEST_MAIN
#undef QTEST_GUILESS_MAIN
#undef QTEST_APPLESS_MAIN
#define TALVO_ENREGISTRER_TEST(Test, Application)                                                            \
    [[maybe_unused]] static const bool talvoTestEnregistre##Test =                                           \
        ::talvo::tests::enregistrerTest(__FILE__, &::talvo::tests::lancerTest<Test, Application>);
#define QTEST_MAIN(Test) TALVO_ENREGISTRER_TEST(Test, QApplication)
#define QTEST_GUILESS_MAIN(Test) TALVO_ENREGISTRER_TEST(Test, QCoreApplication)
#define QTEST_APPLESS_MAIN(Test) TALVO_ENREGISTRER_TEST(Test, void)
