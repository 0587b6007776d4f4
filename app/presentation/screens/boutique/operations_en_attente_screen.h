#pragma once

#include <optional>

#include <QPointer>
#include <QString>

#include "app/data/local/tables/operations_en_attente_table.h"
#include "platform/state/vue_observatrice.h"

template <typename T> class ModeleListe;
class VueListeCartes;

// The active shop's queued operations that wait, failed or met a conflict, of every user of the device:
// a busy indicator before the first result, "Aucune action en attente." ("aucuneAction"), or the list
// ("listeOperations") of one LigneOperation card per row, kept row by row as the queue changes. Opened on
// top of the current screen.
class OperationsEnAttenteScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OperationsEnAttenteScreen)

public:
    explicit OperationsEnAttenteScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~OperationsEnAttenteScreen() override;

private:
    void construire(Lecteur& l);
    void remplacerCorps(QWidget* corps);

    ModeleListe<OperationsEnAttenteTableData>* m_modele = nullptr;
    QPointer<QWidget> m_corps;
    QPointer<VueListeCartes> m_liste;
    std::optional<QString> m_boutiqueListe;
};
