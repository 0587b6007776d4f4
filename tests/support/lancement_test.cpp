/*
 * Runs a test object through Qt Test, relaying other threads' messages only while its functions
 * run.
 */
#include "tests/support/lancement_test.h"

#include "tests/support/messages_fils.h"

int talvo::tests::executerTest(QObject* test, int argc, char** argv)
{
    QTest::qInit(test, argc, argv);
    activerRelaisMessages();
    const int echecs = QTest::qRun();
    couperRelaisMessages();
    QTest::qCleanup();
    return echecs;
}
