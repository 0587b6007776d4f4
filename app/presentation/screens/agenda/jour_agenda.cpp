/*
 * Shows the appointments of one selected day beneath a calendar. The owner hands over the whole
 * list through afficher, which keeps it in m_rdv for the calendar's counts and puts the selected
 * day's part into the model behind the cards. A tap on a day changes the selection and calls
 * surJour but does not filter the list again: that happens at the next afficher.
 */
#include "app/presentation/screens/agenda/jour_agenda.h"

#include <algorithm>

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "app/presentation/screens/agenda/agenda_commun.h"
#include "app/presentation/widgets/agenda/calendrier_agenda.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"

JourAgenda::JourAgenda(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(10);
    CalendrierAgenda::Options calendrier;
    calendrier.libelleSemaine = QStringLiteral("Semaine");
    calendrier.libelleMois = QStringLiteral("Mois");
    calendrier.premier = m_options.aujourdhui.addDays(-365);
    calendrier.dernier = m_options.aujourdhui.addDays(365);
    calendrier.aujourdhui = m_options.aujourdhui;
    calendrier.surJour = [this](const QDate& jour) {
        // Stored before the callback, so that an afficher called from surJour already works on the
        // new day.
        m_options.selection = jour;
        if (m_options.surJour)
            m_options.surJour(jour);
    };
    calendrier.estSelectionne = [this](const QDate& jour) { return jour == m_options.selection; };
    // Counts in m_rdv at the moment the calendar asks, whatever day is selected.
    calendrier.evenements = [this](const QDate& jour) {
        return static_cast<int>(std::count_if(m_rdv.begin(), m_rdv.end(),
                                              [&](const AppRdv& r) { return memeJour(r.dateHeure, jour); }));
    };
    m_calendrier = new CalendrierAgenda(std::move(calendrier), m_options.selection, this);
    colonne->addWidget(m_calendrier);
    auto* trait = new QFrame(this);
    trait->setFrameShape(QFrame::HLine);
    colonne->addWidget(trait);
    m_boitePeriodes = new QWidget(this);
    m_boitePeriodes->setObjectName(QStringLiteral("boitePeriodes"));
    m_boitePeriodes->setAttribute(Qt::WA_StyledBackground);
    m_boitePeriodes->setStyleSheet(
        QStringLiteral("QWidget#boitePeriodes { background: #F3F4F6; border-radius: 8px; }"));
    m_colonnePeriodes = new QVBoxLayout(m_boitePeriodes);
    m_boitePeriodes->hide();
    colonne->addWidget(m_boitePeriodes);
    m_aucun = texteCentreEcran(m_options.texteVide, QStringLiteral("aucunRdvJour"), this);
    colonne->addWidget(m_aucun, 1);
    m_modele =
        new ModeleListe<AppRdv>([](const AppRdv& r) { return r.id; },
                                [](const AppRdv& r, int role) {
                                    return role == Qt::DisplayRole ? QVariant(r.nomService) : QVariant();
                                });
    auto* vue = new VueListeCartes(this, [this](const QModelIndex& index, QWidget* parent) {
        // carte is called without a test and must be supplied; surJour and ouvrir may be left
        // empty.
        return m_options.carte(m_modele->ligne(index.row()), parent);
    });
    vue->setObjectName(QStringLiteral("listeRdvJour"));
    // The view owns the model, which is why m_modele is a QPointer.
    m_modele->setParent(vue);
    vue->setModel(m_modele);
    connect(vue, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (m_options.ouvrir)
            m_options.ouvrir(m_modele->ligne(index.row()));
    });
    m_liste = vue;
    colonne->addWidget(vue, 1);
}

JourAgenda::~JourAgenda()
{
    if (m_modele)
        m_modele->arreterSuivi();
}

void JourAgenda::afficher(const QList<AppRdv>& rdv, const QStringList& periodes)
{
    // m_rdv must be replaced before the calendar refreshes, since its counts are read from there.
    m_rdv = rdv;
    m_calendrier->rafraichir();
    // takeAt hands over the layout item but does not delete its widget, so both are deleted.
    while (QLayoutItem* item = m_colonnePeriodes->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& texte : periodes) {
        QWidget* ligne = lignePeriodeAgenda(texte, m_boitePeriodes);
        m_colonnePeriodes->addWidget(ligne);
        ligne->show();
    }
    m_boitePeriodes->setVisible(!periodes.isEmpty());
    QList<AppRdv> jour;
    for (const AppRdv& r : m_rdv)
        if (memeJour(r.dateHeure, m_options.selection))
            jour.append(r);
    // Appointments at the same time keep the order in which they were given.
    std::stable_sort(jour.begin(), jour.end(),
                     [](const AppRdv& a, const AppRdv& b) { return a.dateHeure < b.dateHeure; });
    m_modele->remplacer(jour);
    m_aucun->setVisible(jour.isEmpty());
    m_liste->setVisible(!jour.isEmpty());
}

// Emptying the model first makes the rows count as new, so their cards are built again although
// the appointments are the same. The copy has to be taken before that.
void JourAgenda::reconstruireCartes()
{
    const QList<AppRdv> lignes = m_modele->lignes();
    m_modele->remplacer({});
    m_modele->remplacer(lignes);
}
