// Empty: the targets talvo_pch and talvo_pch_tests only exist to build the precompiled headers.
