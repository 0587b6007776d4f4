/*
 * Builds the small widgets that credit-debt views are assembled from: a status pill, an empty
 * card, and lines of text appended to a column. The line helpers receive only the column and read
 * the parent widget from it, so the column must already be installed on a widget.
 * carteRemboursement() combines them: it creates the card, gets its layout back and appends the
 * lines in display order. No state is kept between calls.
 */
#include "app/presentation/widgets/forfaits/elements_dette_credit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/utils/forfaits/formats_credit.h"
#include "app/data/models/forfaits/app_dette_credit_talvo.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"

QLabel* badgeStatutDette(bool ouverte, QWidget* parent)
{
    return pastilleCarte(ouverte ? QStringLiteral("Ouverte") : QStringLiteral("Soldée"),
                         QStringLiteral("badgeStatut"), ouverte ? CouleursApp::erreur : CouleursApp::succes,
                         parent);
}

QFrame* carteDette(const QString& nom, QWidget* parent)
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(nom);
    // The #nom selector confines the style to this frame. QLabel inherits QFrame, so a bare QFrame
    // rule would also give the labels inside the card a background and rounded corners.
    carte->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }")
                             .arg(nom, CouleursApp::nomCss(CouleursApp::surface)));
    auto* colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->setSpacing(6);
    return carte;
}

void ajouterLigneDetail(QVBoxLayout* colonne,
                        const QString& libelle,
                        const QString& valeur,
                        const QString& nom)
{
    QWidget* parent = colonne->parentWidget();
    // Created without a parent: addLayout() below hands the row to the column, which then owns it.
    auto* ligne = new QHBoxLayout;
    ligne->addWidget(texteEcran(libelle, QString(), AppTextStyles::texteLeger(), parent));
    ligne->addStretch(1);
    QLabel* texteValeur =
        texteEcran(valeur, nom, AppTextStyles::texteCourant().avecGraisse(QFont::Medium), parent);
    texteValeur->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ligne->addWidget(texteValeur);
    colonne->addLayout(ligne);
}

QLabel* ajouterLigneTexte(QVBoxLayout* colonne, const QString& texte, const QString& nom)
{
    QLabel* label = texteEcran(texte, nom, AppTextStyles::texteCourant(), colonne->parentWidget());
    colonne->addWidget(label);
    return label;
}

QFrame* carteRemboursement(const credit::AppRemboursementDette& r, const QString& titre, QWidget* parent)
{
    QFrame* carte = carteDette(QStringLiteral("carteRemboursement"), parent);
    // The cast is unchecked and relies on carteDette() installing a QVBoxLayout; changing the
    // layout type there would break this line.
    auto* colonne = static_cast<QVBoxLayout*>(carte->layout());
    colonne->addWidget(texteEcran(titre, QStringLiteral("titreRemboursement"),
                                  AppTextStyles::texteCourant().avecGraisse(QFont::Bold), carte));
    ajouterLigneTexte(colonne, QStringLiteral("Moyen : ") + libelleMoyen(r.moyen), QStringLiteral("moyen"));
    // An absent reference and an empty one are treated alike, with no line at all; testing the
    // optional first makes the dereference valid.
    if (r.reference && !r.reference->isEmpty())
        ajouterLigneTexte(colonne, QStringLiteral("Référence : ") + *r.reference,
                          QStringLiteral("reference"));
    if (r.notes && !r.notes->isEmpty())
        ajouterLigneTexte(colonne, QStringLiteral("Notes : ") + *r.notes, QStringLiteral("notes"));
    ajouterLigneTexte(colonne, QStringLiteral("Date : ") + formaterDateHeure(r.date), QStringLiteral("date"));
    ajouterLigneTexte(colonne,
                      QStringLiteral("Reste après : ") + formaterMontantEntier(r.resteApresFcfaEnc) +
                          QStringLiteral(" FCFA"),
                      QStringLiteral("resteApres"));
    return carte;
}
