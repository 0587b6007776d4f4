#pragma once

// QTest's logger reads the running test's name unguarded: a message from another thread (an embedded
// server's, a worker's) while the main thread moves to the next test function crashed it. While the
// relay is on, such messages are queued and handed to the previous handler on the main thread, in
// order, from its event loop or at once through livrerMessagesDesFils(); QTest::ignoreMessage still
// sees them.
namespace talvo::tests
{

void activerRelaisMessages();
void couperRelaisMessages();
// On the main thread: hands over the queued messages now. For helpers that wait for another thread
// without running the event loop (or may return before the posted delivery runs).
void livrerMessagesDesFils();

} // namespace talvo::tests
