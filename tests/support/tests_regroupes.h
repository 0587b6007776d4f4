// Several test classes in one program: QTEST_MAIN and its variants register the class under its source
// file's name, and the program's main (tests_regroupes.cpp) runs the one its first argument names, in a
// process of its own as a program of its own would. The test programs of a folder are built this way.
#pragma once

#include "tests/support/lancement_test.h"

namespace talvo::tests
{

bool enregistrerTest(const char* fichier, LanceurTest lanceur);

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
