#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "app/data/models/agenda/app_prestation.h"
#include "app/presentation/widgets/ecrans/ecran_detail_depenses.h"

class QLabel;

// Detail of a service job ("Détail de la prestation") on the expenses detail frame: the heading with the
// chip "statutPrestation" (the stored status), "voirVente", "notesPrestation", then the frame's expenses
// and actions, closed by "cloturerPrestation" after a confirmation. "Prestation introuvable." without the
// job.
class PrestationDetailScreen final : public EcranDetailDepenses
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrestationDetailScreen)

public:
    PrestationDetailScreen(Conteneur& conteneur, QString prestationId, QWidget* parent = nullptr);
    ~PrestationDetailScreen() override;

private:
    Abonnement suivreDocument(const QString& boutiqueId) override;
    std::optional<Etat> etatDocument() const override;
    void afficherDocument() override;
    QCoro::Task<> lierDepense(QString uid, QString boutiqueId, AppCharge depense) override;
    QCoro::Task<> _confirmerCloture();

    std::optional<AppPrestation> m_prestation;
    QLabel* m_statut = nullptr;
    QLabel* m_notes = nullptr;
};
