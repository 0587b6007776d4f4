#pragma once

#include <QMap>
#include <QVariant>
#include <QWidget>

class Conteneur;

// The exam's result (/reseau/examen/resultat), from the submission result: the score, its percentage and
// the indicative threshold, each rounded half away from zero, and "Retour à mon espace" ("retourEspace"),
// which goes to /reseau/preselectionne replacing the stack.
class ResultatExamenDealerScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultatExamenDealerScreen)

public:
    ResultatExamenDealerScreen(Conteneur& conteneur,
                               const QMap<QString, QVariant>& resultat,
                               QWidget* parent = nullptr);
};
