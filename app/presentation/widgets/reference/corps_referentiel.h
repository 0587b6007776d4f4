#pragma once

#include <QList>
#include <QStackedWidget>

class BarreApplication;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The body of a referential's administration screen: an error alone, centred ("erreur"), a centred
// progress indicator ("chargement"), or a thin bar ("enregistrementEnCours") over a scrolled column
// holding an optional header and the cards.
class CorpsReferentiel final : public QStackedWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CorpsReferentiel)

public:
    explicit CorpsReferentiel(QWidget* parent = nullptr);

    // The parent of the header and of the cards.
    QWidget* contenu() const;
    // A widget shown above the cards, kept across the cards' replacements.
    void definirEntete(QWidget* entete);
    void afficherErreur(const QString& texte);
    void afficherChargement();
    // Replaces the cards (made children of contenu()) and shows the list.
    void afficherCartes(const QList<QWidget*>& cartes, bool enregistrement);

private:
    QLabel* m_erreur = nullptr;
    QProgressBar* m_barre = nullptr;
    QWidget* m_contenu = nullptr;
    QVBoxLayout* m_colonne = nullptr;
    QList<QWidget*> m_cartes;
};

// The add button (plus icon, "ajouter") of a referential screen's title bar.
QPushButton* boutonAjouterReferentiel(BarreApplication* barre, const QString& infobulle);
// A referential's card: its title (named nomTitre), an optional subtitle ("sousTitreCarte") and the
// badge "Actif" or "Inactif"; clicking it is the caller's.
QPushButton* carteReferentiel(const QString& nom,
                              const QString& nomTitre,
                              const QString& titre,
                              const QString& sousTitre,
                              bool actif,
                              QWidget* parent);
