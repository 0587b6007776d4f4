/*
 * Limits an input to digits 0 to 9 and a maximum length; empty text stays valid, and the input
 * owns the validator.
 */
#include "app/presentation/widgets/champs/saisie_chiffres.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

void limiterAuxChiffres(QLineEdit* saisie, int longueurMax)
{
    saisie->setMaxLength(longueurMax);
    saisie->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), saisie));
    saisie->setInputMethodHints(Qt::ImhDigitsOnly);
}
