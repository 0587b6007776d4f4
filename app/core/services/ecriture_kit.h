#pragma once

#include <QCoroTask>

class KitCloud;

enum class IssueEcritureKit { Confirmee, EnAttente };

// Awaits a write of the kit until the backend confirms it (Confirmee), or until the backend does not
// answer and the write waits in the kit's local copy (EnAttente): it then goes on by itself and lands
// when the backend answers again, so a screen need not stay busy. Without a local copy the write
// is only awaited. A refusal or a failure is thrown. The kit must outlive the write.
QCoro::Task<IssueEcritureKit> attendreEcritureKit(KitCloud& kit, QCoro::Task<> ecriture);
