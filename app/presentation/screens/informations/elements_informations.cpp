/*
 * Supplies the frame, the list area and the filters from which message screens are put together. A
 * screen first calls pagesInformations, then passes the returned content column to
 * listeInformations, so the search field stays above whatever is added later. Which page shows is
 * up to the screen, and montrerLignes chooses between the list and its empty text.
 * FiltresInformations holds the two choices itself and signals a change; its owner reads them back
 * and filters.
 */
#include "app/presentation/screens/informations/elements_informations.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/core/models/app_information_plateforme.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"

namespace
{

// An entry added without data, such as "Tous", gives an invalid QVariant and so no choice; the
// label is never looked at.
std::optional<QString> choix(const QComboBox* liste, int index)
{
    const QVariant donnee = liste->itemData(index);
    return donnee.isValid() ? std::optional(donnee.toString()) : std::nullopt;
}

} // namespace

PagesInformations pagesInformations(const QString& titre,
                                    const QString& nomMessage,
                                    const QString& libelleRecherche,
                                    std::function<void(const QString&)> surRecherche,
                                    QWidget* ecran)
{
    AppTheme::fondEcran(*ecran);
    auto* colonne = new QVBoxLayout(ecran);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(titre, ecran));
    PagesInformations p;
    p.pages = new QStackedWidget(ecran);
    colonne->addWidget(p.pages, 1);
    // The order of the three addWidget calls fixes the page numbers that screens pass to
    // setCurrentIndex.
    p.pages->addWidget(pageChargement(p.pages));
    p.message = texteCentreEcran(QString(), nomMessage, p.pages);
    p.pages->addWidget(p.message);
    auto* contenu = new QWidget(p.pages);
    p.contenu = new QVBoxLayout(contenu);
    p.contenu->setContentsMargins(16, 16, 16, 0);
    p.pages->addWidget(contenu);
    p.recherche = new AppTextField(libelleRecherche, contenu);
    p.recherche->setObjectName(QStringLiteral("recherche"));
    // textChanged also fires when code sets the text. With ecran as context the connection ends
    // with the screen, so the callback may capture it.
    QObject::connect(p.recherche->saisie(), &QLineEdit::textChanged, ecran, std::move(surRecherche));
    p.contenu->addWidget(p.recherche);
    return p;
}

ListeInformations
listeInformations(const QString& vide,
                  QAbstractItemModel* modele,
                  std::function<QWidget*(const QModelIndex& index, QWidget* parent)> fabrique,
                  QVBoxLayout* contenu)
{
    // The layout must already be installed on a widget, otherwise this is null and the list would
    // have no parent.
    QWidget* parent = contenu->parentWidget();
    QLabel* texteVide = texteCentreEcran(vide, QStringLiteral("aucuneInformation"), parent);
    contenu->addWidget(texteVide, 1);
    auto* liste = new VueListeCartes(parent, std::move(fabrique));
    liste->setObjectName(QStringLiteral("listeInformations"));
    liste->setModel(modele);
    // Both have stretch 1: a hidden widget takes no room, so the visible one fills the column.
    contenu->addWidget(liste, 1);
    return {texteVide, liste};
}

FiltresInformations::FiltresInformations(QList<std::pair<QString, QVariant>> premiers, QWidget* parent)
    : QWidget(parent)
    , m_premiers(std::move(premiers))
{
    auto* filtres = new QHBoxLayout(this);
    filtres->setContentsMargins(0, 0, 0, 0);
    m_filtreSecteur = new QComboBox(this);
    m_filtreSecteur->setObjectName(QStringLiteral("filtreSecteur"));
    m_filtreSecteur->setToolTip(QStringLiteral("Secteur"));
    // activated comes from the user's choices only, so refilling the box in definirSecteurs emits
    // no choisi. The choice is stored before the signal, as listeners read it through secteur().
    connect(m_filtreSecteur, &QComboBox::activated, this, [this](int index) {
        m_secteur = choix(m_filtreSecteur, index);
        emit choisi();
    });
    m_filtreModule = new QComboBox(this);
    m_filtreModule->setObjectName(QStringLiteral("filtreModule"));
    m_filtreModule->setToolTip(QStringLiteral("Module"));
    m_filtreModule->addItem(QStringLiteral("Tous"));
    for (const auto& [cle, libelle] : informationsPlateforme::modules())
        m_filtreModule->addItem(libelle, cle);
    connect(m_filtreModule, &QComboBox::activated, this, [this](int index) {
        m_module = choix(m_filtreModule, index);
        emit choisi();
    });
    filtres->addWidget(texteEcran(QStringLiteral("Secteur"), QString(), AppTextStyles::texteLeger(), this));
    filtres->addWidget(m_filtreSecteur, 1);
    filtres->addWidget(texteEcran(QStringLiteral("Module"), QString(), AppTextStyles::texteLeger(), this));
    filtres->addWidget(m_filtreModule, 1);
    // Puts in the first choices, usable before any sector is known.
    definirSecteurs({});
}

void FiltresInformations::definirSecteurs(const QList<AppSecteurActivite>& secteurs)
{
    m_filtreSecteur->clear();
    for (const auto& [libelle, donnee] : m_premiers)
        m_filtreSecteur->addItem(libelle, donnee);
    for (const AppSecteurActivite& s : secteurs)
        m_filtreSecteur->addItem(s.nom, s.id);
    // The choice is found again by its data, since its position may have moved. A sector that is
    // gone gives -1: the choice is dropped and entry 0 selected, without choisi, so the caller has
    // to refresh whatever depends on it.
    const int index = m_secteur ? m_filtreSecteur->findData(*m_secteur) : 0;
    if (index < 0)
        m_secteur.reset();
    m_filtreSecteur->setCurrentIndex(qMax(0, index));
}
