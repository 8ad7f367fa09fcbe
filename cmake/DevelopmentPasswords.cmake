# SHA-256 digests of the development passwords printed in docs/passwords.md. They are the build
# defaults so that development builds and tests work out of the box; packaging refuses them
# unless the package is declared a development package (packaging/RefuseDevelopmentPasswords.cmake).
set(VELMORA_DEVELOPMENT_ENGINEERING_PASSWORD_DIGEST
    "0df50ed5824040ca54d52c733d1e71e23e51524b5d520e517cf5a4ba71d1033e")
set(VELMORA_DEVELOPMENT_UNSAFE_PASSWORD_DIGEST
    "bfe8ef69ec1aae128ac7d4a1cb553260ef47e02e30a78d965b938992c1cc2645")
