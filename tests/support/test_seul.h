// A program of one test class: QTEST_MAIN and its variants define its main through lancerTest.
#pragma once

#include "tests/support/lancement_test.h"

#undef QTEST_MAIN
#undef QTEST_GUILESS_MAIN
#undef QTEST_APPLESS_MAIN
// __FILE__ expands where the macro is used, so lancerTest receives the test's own source path.
#define TALVO_MAIN_TEST(Test, Application)                                                                   \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        return ::talvo::tests::lancerTest<Test, Application>(argc, argv, __FILE__);                          \
    }
// Qt's names are kept, so a test source needs no change to use this main.
#define QTEST_MAIN(Test) TALVO_MAIN_TEST(Test, QApplication)
#define QTEST_GUILESS_MAIN(Test) TALVO_MAIN_TEST(Test, QCoreApplication)
// void fills the Application parameter because Qt's macro of this name creates no application
// object.
#define QTEST_APPLESS_MAIN(Test) TALVO_MAIN_TEST(Test, void)
