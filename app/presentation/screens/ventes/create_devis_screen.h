#pragma once

#include <optional>

#include <QDateTime>

#include "app/data/models/ventes/app_devis.h"
#include "app/presentation/screens/ventes/editeur_document_vente.h"

class SecondaryButton;

// The quote editor (/devis/nouveau): a new quote, or the stored draft given. Besides the shared form, the
// validity button ("choixDateExpiration"), which opens a day picker from today to a year ahead. A creation
// shows "Devis créé." and puts the quote's detail in the editor's place; a modification shows
// "Devis modifié." and closes.
class CreateDevisScreen final : public EditeurDocumentVente
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateDevisScreen)

public:
    explicit CreateDevisScreen(Conteneur& conteneur,
                               std::optional<AppDevis> devis = std::nullopt,
                               QWidget* parent = nullptr);
    ~CreateDevisScreen() override;

    const std::optional<QDateTime>& dateExpiration() const { return m_dateExpiration; }

private:
    void remplir(const QList<ArticlesTableData>& articlesCaches) override;
    void ajouterChampsIntermediaires(QWidget* contenu, QVBoxLayout* colonne) override;
    void activerChampsIntermediaires(bool actifs) override;
    QCoro::Task<> sauvegarder(QString uid,
                              QString boutiqueId,
                              QList<AppLigneDocumentVente> lignes,
                              Nombre remiseGlobale,
                              std::optional<QString> notes) override;
    QCoro::Task<> _choisirDateExpiration();
    void afficherDateExpiration();

    std::optional<AppDevis> m_devis;
    std::optional<QDateTime> m_dateExpiration;
    SecondaryButton* m_boutonDate = nullptr;
};
