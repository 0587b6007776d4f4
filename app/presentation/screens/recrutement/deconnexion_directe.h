#pragma once

class Conteneur;

// Signs out through the authentication client, without the clean sign-out's reset; a failure is not
// reported (the router follows the authentication state).
void deconnecterDirectement(Conteneur& conteneur);
