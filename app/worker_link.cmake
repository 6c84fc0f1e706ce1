# Makes <LINK> a hard link of <TARGET> (a copy where links are not possible).
file(REMOVE "${LINK}")
file(CREATE_LINK "${TARGET}" "${LINK}" COPY_ON_ERROR)
