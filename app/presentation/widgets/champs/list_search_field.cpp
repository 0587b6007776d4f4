/*
 * Filters a list as the user types and swaps in a freshly built view of the matches. Elements are
 * handled here only as texts and ranks; the builder set by the template in the header turns ranks
 * back into elements. Typing, definirRecherche and new elements all lead to reconstruire, which
 * replaces the whole view and keeps the current query.
 */
#include "app/presentation/widgets/champs/list_search_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/core/utils/texte/text_normalization.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/icones_app.h"

using textNormalization::normaliserPourRecherche;

ListSearchField::ListSearchField(const QString& indication, QWidget* parent)
    : QWidget(parent)
{
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(8);

    m_recherche = new QLineEdit(this);
    m_recherche->setObjectName(QStringLiteral("recherche"));
    m_recherche->setPlaceholderText(indication);
    m_recherche->addAction(iconeApp(QStringLiteral("recherche"), QColor(CouleursApp::texteEstompe)),
                           QLineEdit::LeadingPosition);
    disposition->addWidget(m_recherche);

    m_aucunResultat = new QLabel(QStringLiteral("Aucun résultat."), this);
    m_aucunResultat->setObjectName(QStringLiteral("aucunResultat"));
    m_aucunResultat->setAlignment(Qt::AlignCenter);
    appliquerStyleTexte(m_aucunResultat, AppTextStyles::texteCourant());
    m_aucunResultat->hide();
    disposition->addWidget(m_aucunResultat, 1);

    // The list has a layout of its own, so each new view takes the same place under the search
    // box.
    m_zoneListe = new QVBoxLayout;
    m_zoneListe->setContentsMargins(0, 0, 0, 0);
    disposition->addLayout(m_zoneListe, 1);

    connect(m_recherche, &QLineEdit::textChanged, this, [this](const QString& texte) {
        m_requete = texte;
        reconstruire();
    });
}

void ListSearchField::definirRecherche(const QString& texte)
{
    // Setting the text that is already there emits no textChanged, so the list is not rebuilt.
    m_recherche->setText(texte);
}

void ListSearchField::definirTextes(QStringList textes, ConstructeurListe construire)
{
    m_textes = std::move(textes);
    m_construire = std::move(construire);
    reconstruire();
}

void ListSearchField::reconstruire()
{
    const QString requete = normaliserPourRecherche(m_requete);
    QList<qsizetype> rangs;
    for (qsizetype i = 0; i < m_textes.size(); ++i) {
        // Both sides are normalised in the same way, then compared by substring. The texts "riz",
        // "lait" and "riz long" with the query "riz" keep ranks 0 and 2.
        if (requete.isEmpty() || normaliserPourRecherche(m_textes.at(i)).contains(requete)) {
            rangs.append(i);
        }
    }
    if (m_liste) {
        // deleteLater acts only when control returns to the event loop; without hiding it, the old
        // view would remain visible beside the new one.
        m_liste->hide();
        m_liste->deleteLater();
        m_liste.clear();
    }
    // An empty list without a query is not a failed search: the builder is then called with no
    // ranks and decides what to show.
    const bool aucun = !requete.isEmpty() && rangs.isEmpty();
    m_aucunResultat->setVisible(aucun);
    // The builder is missing until elements are first given, yet the user may already be typing.
    if (aucun || !m_construire) {
        return;
    }
    m_liste = m_construire(rangs);
    // The builder may return null; otherwise adding the view to the layout makes this widget its
    // parent.
    if (m_liste) {
        m_zoneListe->addWidget(m_liste);
    }
}
