#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "app/data/models/reference/app_secteur_activite.h"

class AppTextField;
class QAbstractItemModel;
class QComboBox;
class QLabel;
class QStackedWidget;
class QModelIndex;
class QVBoxLayout;

// The pieces shared by the screens of the platform's messages.

// The pages under the screen's bar (titre): progress (0), the message (1, "nomMessage", centred), the content
// (2, its column), which starts with the search field ("recherche") whose every text goes to surRecherche.
struct PagesInformations {
    QStackedWidget* pages = nullptr;
    QLabel* message = nullptr;
    QVBoxLayout* contenu = nullptr;
    AppTextField* recherche = nullptr;
};
PagesInformations pagesInformations(const QString& titre,
                                    const QString& nomMessage,
                                    const QString& libelleRecherche,
                                    std::function<void(const QString&)> surRecherche,
                                    QWidget* ecran);

// In the content's column: the text vide ("aucuneInformation", centred), then the list "listeInformations"
// of the model's cards; one of them shows at a time (montrerLignes).
struct ListeInformations {
    QWidget* vide = nullptr;
    QWidget* liste = nullptr;
};
ListeInformations
listeInformations(const QString& vide,
                  QAbstractItemModel* modele,
                  std::function<QWidget*(const QModelIndex& index, QWidget* parent)> fabrique,
                  QVBoxLayout* contenu);
template <typename Modele, typename Ligne>
void montrerLignes(const ListeInformations& liste, Modele& modele, const QList<Ligne>& lignes)
{
    modele.remplacer(lignes);
    liste.vide->setVisible(lignes.isEmpty());
    liste.liste->setVisible(!lignes.isEmpty());
}

// The drop-downs "filtreSecteur" and "filtreModule" after their labels "Secteur" and "Module": the sector's
// first choices, then the sectors given; the module's "Tous" (none), then the modules. choisi is emitted
// after a choice.
class FiltresInformations final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FiltresInformations)

public:
    // premiers: the sector's first choices, each a label and its data (invalid: none).
    FiltresInformations(QList<std::pair<QString, QVariant>> premiers, QWidget* parent);

    std::optional<QString> secteur() const { return m_secteur; }
    std::optional<QString> module() const { return m_module; }
    // The choices again over these sectors; a chosen sector no longer there goes back to the first.
    void definirSecteurs(const QList<AppSecteurActivite>& secteurs);

signals:
    void choisi();

private:
    QList<std::pair<QString, QVariant>> m_premiers;
    QComboBox* m_filtreSecteur = nullptr;
    QComboBox* m_filtreModule = nullptr;
    std::optional<QString> m_secteur;
    std::optional<QString> m_module;
};
