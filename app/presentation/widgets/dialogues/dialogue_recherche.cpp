/*
 * Searches a list of items by name and closes with the id of the chosen one, or of one created on
 * the spot. Each change of the search text goes through filtrer(), which refills the list and lets
 * mettreAJourCreation() decide what is visible. A click, Enter or a finished creation ends in
 * fermerAvec(). While a creation runs, m_occupe blocks a second one and the search field is
 * disabled.
 */
#include "app/presentation/widgets/dialogues/dialogue_recherche.h"

#include <exception>

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/utils/texte/text_normalization.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/barcode_scan_button.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "platform/state/tache_detachee.h"
#include "platform/values/erreur.h"

using textNormalization::normaliserPourRecherche;

DialogueRecherche::DialogueRecherche(QList<SearchSelectItem> items,
                                     Creation creation,
                                     const QString& libelleCreation,
                                     QWidget* parent)
    : QDialog(parent)
    , m_items(std::move(items))
    , m_creation(std::move(creation))
{
    setObjectName(QStringLiteral("dialogueRecherche"));
    setMaximumHeight(480);
    resize(420, 480);

    auto* disposition = new QVBoxLayout(this);
    auto* ligneRecherche = new QHBoxLayout;
    m_recherche = new QLineEdit(this);
    m_recherche->setObjectName(QStringLiteral("recherche"));
    m_recherche->setPlaceholderText(QStringLiteral("Rechercher..."));
    m_recherche->addAction(iconeApp(QStringLiteral("recherche"), QColor(CouleursApp::texteEstompe)),
                           QLineEdit::LeadingPosition);
    ligneRecherche->addWidget(m_recherche, 1);
    auto* scan = new BarcodeScanButton(this);
    // A scanned code replaces the search text and so refilters the list, but it does not submit;
    // Enter or a click is still needed.
    connect(scan, &BarcodeScanButton::codeScanne, m_recherche, &QLineEdit::setText);
    ligneRecherche->addWidget(scan);
    disposition->addLayout(ligneRecherche);

    m_resultats = new QListWidget(this);
    m_resultats->setObjectName(QStringLiteral("resultats"));
    disposition->addWidget(m_resultats, 1);

    m_aucunResultat = new QLabel(QStringLiteral("Aucun résultat."), this);
    m_aucunResultat->setObjectName(QStringLiteral("aucunResultat"));
    m_aucunResultat->setAlignment(Qt::AlignCenter);
    appliquerStyleTexte(m_aucunResultat, AppTextStyles::texteCourant());
    disposition->addWidget(m_aucunResultat, 1);

    auto* ligneCreation = new QHBoxLayout;
    m_indicateurCreation = new QProgressBar(this);
    m_indicateurCreation->setObjectName(QStringLiteral("indicateurCreation"));
    // An empty range makes the bar a busy indicator without a percentage.
    m_indicateurCreation->setRange(0, 0);
    m_indicateurCreation->setTextVisible(false);
    m_indicateurCreation->setFixedSize(20, 20);
    ligneCreation->addWidget(m_indicateurCreation);
    m_boutonCreation = new QPushButton(QStringLiteral("+ ") + libelleCreation, this);
    m_boutonCreation->setObjectName(QStringLiteral("creation"));
    m_iconePlus = iconeApp(QStringLiteral("plus"), QColor(CouleursApp::primaire));
    m_boutonCreation->setFlat(true);
    // Otherwise Enter in the search field could also click this button, as a dialogue's push
    // buttons are auto-default; Enter belongs to soumettre().
    m_boutonCreation->setAutoDefault(false);
    m_boutonCreation->setStyleSheet(QStringLiteral("text-align: left; font-weight: 700;"));
    ligneCreation->addWidget(m_boutonCreation, 1);
    disposition->addLayout(ligneCreation);

    m_erreurCreation = new QLabel(this);
    m_erreurCreation->setObjectName(QStringLiteral("erreurCreation"));
    m_erreurCreation->setWordWrap(true);
    appliquerStyleTexte(m_erreurCreation,
                        AppTextStyles::texteLeger().avecCouleur(QColor(CouleursApp::erreur)));
    m_erreurCreation->hide();
    disposition->addWidget(m_erreurCreation);
    disposition->addStretch(0);

    connect(m_recherche, &QLineEdit::textChanged, this, &DialogueRecherche::filtrer);
    connect(m_recherche, &QLineEdit::returnPressed, this, &DialogueRecherche::soumettre);
    connect(m_resultats, &QListWidget::itemClicked, this, [this](QListWidgetItem* ligne) {
        // The row number serves as index into m_resultatsFiltres, which works because filtrer()
        // fills both in the same order. Sorting the list widget alone would return the wrong id.
        fermerAvec(m_resultatsFiltres.at(m_resultats->row(ligne)).id);
    });
    connect(m_boutonCreation, &QPushButton::clicked, this, [this] {
        // Keeps a second click from starting another creation while the first is pending.
        if (!m_occupe) {
            lancerDetache(creer(), this);
        }
    });
    // Sets the first list and visibility; it has to come last, as it touches widgets created
    // above.
    filtrer();
}

void DialogueRecherche::showEvent(QShowEvent* evenement)
{
    QDialog::showEvent(evenement);
    m_recherche->setFocus();
}

void DialogueRecherche::filtrer()
{
    m_resultatsFiltres = filtrerParNom(m_items, m_recherche->text());
    m_resultats->clear();
    for (const SearchSelectItem& item : m_resultatsFiltres) {
        m_resultats->addItem(item.nom);
    }
    mettreAJourCreation();
}

void DialogueRecherche::mettreAJourCreation()
{
    // Creation is offered only with a callback, a text that is not blank and no match left in the
    // list.
    const bool offerte =
        m_creation && !m_recherche->text().trimmed().isEmpty() && m_resultatsFiltres.isEmpty();
    m_resultats->setVisible(!m_resultatsFiltres.isEmpty());
    m_aucunResultat->setVisible(m_resultatsFiltres.isEmpty() && !offerte);
    m_boutonCreation->setVisible(offerte);
    m_indicateurCreation->setVisible(offerte && m_occupe);
    m_boutonCreation->setIcon(m_occupe ? QIcon() : m_iconePlus);
    // An error belongs to the creation on offer, so it goes away once the text matches an item or
    // is cleared.
    if (!offerte) {
        m_erreurCreation->hide();
    }
}

// An exact match wins over the filtered list: with "Savon" and "Savon noir", typing "Savon" and
// Enter picks the first. Two items with the same name give two matches, and the dialogue stays
// open for the user to choose.
void DialogueRecherche::soumettre()
{
    const QString texte = m_recherche->text().trimmed();
    const QString requete = normaliserPourRecherche(texte);
    // A blank search picks nothing, even when the list holds a single item.
    if (requete.isEmpty()) {
        return;
    }
    std::optional<QString> trouve;
    int correspondances = 0;
    for (const SearchSelectItem& item : m_items) {
        // Goes through all items, since an id need not match any name and may be absent from the
        // filtered list. Names are compared normalised, ids exactly as typed apart from outer
        // spaces.
        if (normaliserPourRecherche(item.nom) == requete || item.id == texte) {
            trouve = item.id;
            ++correspondances;
        }
    }
    if (correspondances == 1) {
        fermerAvec(*trouve);
    } else if (correspondances == 0 && m_resultatsFiltres.size() == 1) {
        fermerAvec(m_resultatsFiltres.front().id);
    }
}

QCoro::Task<> DialogueRecherche::creer()
{
    const QString texte = m_recherche->text().trimmed();
    // The dialogue can be destroyed while the creation is awaited; the guard tells so afterwards.
    QPointer<DialogueRecherche> moi(this);
    definirOccupe(true);
    std::optional<QString> id;
    QString erreur;
    try {
        id = co_await m_creation(texte);
    } catch (const Erreur& e) {
        erreur = e.message();
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    // The guard is tested first because isVisible() needs a live object. If the dialogue was
    // closed meanwhile, the answer is dropped, so a late id cannot accept it.
    if (!moi || !isVisible()) {
        co_return;
    }
    if (id) {
        fermerAvec(*id);
        co_return;
    }
    // Comes before the error is shown, because definirOccupe() hides that label. No id and no
    // exception leave the error text empty: the dialogue stays open without a message.
    definirOccupe(false);
    m_erreurCreation->setText(erreur);
    m_erreurCreation->setVisible(!erreur.isEmpty());
}

void DialogueRecherche::definirOccupe(bool occupe)
{
    m_occupe = occupe;
    // The text must not change during a creation, or the list and the offer would no longer fit
    // the text being created.
    m_recherche->setEnabled(!occupe);
    m_erreurCreation->hide();
    mettreAJourCreation();
}

void DialogueRecherche::fermerAvec(const QString& id)
{
    // Stored before accept(), so that a handler of the accepted signal already finds idChoisi()
    // set.
    m_idChoisi = id;
    accept();
}
