/*
 * Searches a fixed list of entries and answers the id of the one picked or newly added. Each text
 * change runs filtrer, which rebuilds the visible rows and decides whether the add row appears.
 * Picking a row and a successful addition both end in fermerAvec, which stores the id and accepts
 * the dialog. While m_ajoutEnCours is set, the inputs are disabled and choisirLigne refuses rows.
 */
#include "app/presentation/widgets/catalogue/dialogue_catalogue.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "platform/state/tache_detachee.h"

DialogueCatalogue::DialogueCatalogue(QList<SearchSelectItem> entrees,
                                     bool ajoutPermis,
                                     Ajout ajout,
                                     QWidget* parent)
    : QDialog(parent)
    , m_entrees(std::move(entrees))
    , m_ajoutPermis(ajoutPermis)
    , m_ajout(std::move(ajout))
{
    setObjectName(QStringLiteral("dialogueCatalogue"));
    setMaximumHeight(480);
    resize(420, 480);

    auto* disposition = new QVBoxLayout(this);
    m_recherche = new QLineEdit(this);
    m_recherche->setObjectName(QStringLiteral("recherche"));
    m_recherche->setPlaceholderText(QStringLiteral("Rechercher ou ajouter..."));
    m_recherche->addAction(iconeApp(QStringLiteral("recherche"), QColor(CouleursApp::texteEstompe)),
                           QLineEdit::LeadingPosition);
    disposition->addWidget(m_recherche);

    m_aucunResultat = new QLabel(QStringLiteral("Aucun résultat."), this);
    m_aucunResultat->setObjectName(QStringLiteral("aucunResultat"));
    m_aucunResultat->setAlignment(Qt::AlignCenter);
    appliquerStyleTexte(m_aucunResultat, AppTextStyles::texteCourant());
    disposition->addWidget(m_aucunResultat);

    m_resultats = new QListWidget(this);
    m_resultats->setObjectName(QStringLiteral("resultats"));
    disposition->addWidget(m_resultats, 1);

    auto* ligneAjout = new QHBoxLayout;
    m_indicateurAjout = new QProgressBar(this);
    m_indicateurAjout->setObjectName(QStringLiteral("indicateurAjout"));
    // An empty range makes the bar a busy indicator, as the length of an addition is unknown.
    m_indicateurAjout->setRange(0, 0);
    m_indicateurAjout->setTextVisible(false);
    m_indicateurAjout->setFixedSize(20, 20);
    ligneAjout->addWidget(m_indicateurAjout);
    m_boutonAjout = new QPushButton(this);
    m_boutonAjout->setObjectName(QStringLiteral("ajout"));
    m_iconePlus = iconeApp(QStringLiteral("plus"), QColor(CouleursApp::primaire));
    m_boutonAjout->setIcon(m_iconePlus);
    m_boutonAjout->setFlat(true);
    // Otherwise Enter in the search could press this button as the dialog's default, besides
    // picking the highlighted row through returnPressed.
    m_boutonAjout->setAutoDefault(false);
    m_boutonAjout->setStyleSheet(QStringLiteral("text-align: left; font-weight: 700;"));
    ligneAjout->addWidget(m_boutonAjout, 1);
    disposition->addLayout(ligneAjout);
    disposition->addStretch(0);

    m_recherche->installEventFilter(this);
    connect(m_recherche, &QLineEdit::textChanged, this, &DialogueCatalogue::filtrer);
    connect(m_recherche, &QLineEdit::returnPressed, this,
            [this] { choisirLigne(m_resultats->currentRow()); });
    connect(m_resultats, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* ligne) { choisirLigne(m_resultats->row(ligne)); });
    connect(m_resultats, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* ligne) { choisirLigne(m_resultats->row(ligne)); });
    connect(m_boutonAjout, &QPushButton::clicked, this,
            [this] { lancerDetache(ajouterEtSelectionner(), this); });
    filtrer();
}

void DialogueCatalogue::showEvent(QShowEvent* evenement)
{
    QDialog::showEvent(evenement);
    m_recherche->setFocus();
}

bool DialogueCatalogue::eventFilter(QObject* objet, QEvent* evenement)
{
    // The arrows typed in the search move the highlighted entry.
    if (objet == m_recherche && evenement->type() == QEvent::KeyPress) {
        const int touche = static_cast<QKeyEvent*>(evenement)->key();
        if (touche == Qt::Key_Up || touche == Qt::Key_Down || touche == Qt::Key_PageUp ||
            touche == Qt::Key_PageDown) {
            // The list moves its own highlight while the focus stays in the search; returning true
            // keeps the line edit from handling the key as well.
            QCoreApplication::sendEvent(m_resultats, evenement);
            return true;
        }
    }
    return QDialog::eventFilter(objet, evenement);
}

bool DialogueCatalogue::peutAjouterCeTexte() const
{
    // Spaces alone count as no text. The name is checked against all the entries, not just the
    // filtered ones.
    const QString texte = m_recherche->text().trimmed();
    return m_ajoutPermis && !texte.isEmpty() && !nomPresent(m_entrees, texte);
}

void DialogueCatalogue::filtrer()
{
    // Row n of the list widget is entry n of m_resultatsFiltres; choisirLigne relies on it, so
    // both are rebuilt together.
    m_resultatsFiltres = filtrerParNom(m_entrees, m_recherche->text());
    m_resultats->clear();
    for (const SearchSelectItem& entree : m_resultatsFiltres)
        m_resultats->addItem(entree.nom);
    // With no match the current row stays -1, and Enter then does nothing because choisirLigne
    // rejects it.
    if (!m_resultatsFiltres.isEmpty())
        m_resultats->setCurrentRow(0);
    const bool ajoutable = peutAjouterCeTexte();
    m_resultats->setVisible(!m_resultatsFiltres.isEmpty());
    // The message and the add row exclude each other: with no match, a new name that may be added
    // shows the row, otherwise the message.
    m_aucunResultat->setVisible(m_resultatsFiltres.isEmpty() && !ajoutable);
    m_boutonAjout->setText(QStringLiteral("+ Ajouter \"%1\"").arg(m_recherche->text().trimmed()));
    m_boutonAjout->setVisible(ajoutable);
    m_indicateurAjout->setVisible(ajoutable && m_ajoutEnCours);
    m_boutonAjout->setIcon(m_ajoutEnCours ? QIcon() : m_iconePlus);
}

QCoro::Task<> DialogueCatalogue::ajouterEtSelectionner()
{
    const QString texte = m_recherche->text().trimmed();
    if (texte.isEmpty() || m_ajoutEnCours)
        co_return;
    QPointer<DialogueCatalogue> moi(this);
    // Set before the wait, so a second click meets the test above and cannot add the text twice.
    definirAjoutEnCours(true);
    std::optional<QString> id;
    try {
        id = co_await m_ajout(texte);
    } catch (...) {
        id.reset();
    }
    if (!moi)
        co_return;
    if (id) {
        fermerAvec(*id);
        co_return;
    }
    // A failed addition unlocks the dialog for another try; after a success it closes while still
    // locked.
    definirAjoutEnCours(false);
}

void DialogueCatalogue::definirAjoutEnCours(bool enCours)
{
    m_ajoutEnCours = enCours;
    m_recherche->setEnabled(!enCours);
    m_resultats->setEnabled(!enCours);
    m_boutonAjout->setEnabled(!enCours);
    // Refreshes the busy indicator and the icon; it also refills the list, so the highlight
    // returns to the first match.
    filtrer();
}

void DialogueCatalogue::choisirLigne(int ligne)
{
    if (!m_ajoutEnCours && ligne >= 0 && ligne < m_resultatsFiltres.size())
        fermerAvec(m_resultatsFiltres.at(ligne).id);
}

// The id is stored first because accept() announces the end of the dialog, after which the caller
// reads idChoisi().
void DialogueCatalogue::fermerAvec(const QString& id)
{
    m_idChoisi = id;
    accept();
}
