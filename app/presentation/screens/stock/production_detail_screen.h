#pragma once

#include <optional>

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include "app/data/models/stock/app_emplacement.h"
#include "app/data/models/stock/app_production.h"
#include "app/presentation/widgets/ecrans/ecran_detail_depenses.h"

class QLabel;

// Detail of a production run ("Détail de la production") on the expenses detail frame:
// "referenceProduction", "articleProduction", the chip "statutProduction", "quantitePrevue",
// "quantiteProduite", "prixRevientCalcule" (with voir_prix_achat_prp), "notesProduction", then the frame's
// expenses and actions, closed by "cloturerProduction" through the closing dialog over the shop's active
// locations. "Production introuvable." without the run.
class ProductionDetailScreen final : public EcranDetailDepenses
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductionDetailScreen)

public:
    ProductionDetailScreen(Conteneur& conteneur, QString productionId, QWidget* parent = nullptr);
    ~ProductionDetailScreen() override;

private:
    void lireDroits(Lecteur& l) override;
    Abonnement suivreDocument(const QString& boutiqueId) override;
    std::optional<Etat> etatDocument() const override;
    void afficherDocument() override;
    QCoro::Task<> lierDepense(QString uid, QString boutiqueId, AppCharge depense) override;
    QCoro::Task<> chargerEmplacements(QString boutiqueId);
    QCoro::Task<> resoudreNomArticle(QString boutiqueId, QString articleId);
    QCoro::Task<> _ouvrirDialogueCloture();

    bool m_permisPrix = false;
    std::optional<AppProduction> m_production;
    QList<AppEmplacement> m_emplacements;
    QHash<QString, QString> m_nomsArticles;

    QLabel* m_reference = nullptr;
    QLabel* m_article = nullptr;
    QLabel* m_statut = nullptr;
    QLabel* m_quantitePrevue = nullptr;
    QLabel* m_quantiteProduite = nullptr;
    QLabel* m_prixRevient = nullptr;
    QLabel* m_notes = nullptr;
};
