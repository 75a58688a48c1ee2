# Installs the MCP test servers into DESTINATION from the committed lock file: copies the package
# files and the server scripts there and runs `npm ci` only when the lock file's hash differs
# from the one the last install recorded, so a rebuild or an unchanged lock costs nothing and
# npm's own cache (--prefer-offline) serves a fresh build folder without downloads where it can.
# A failed install is a warning, not a build failure: the tests that need the servers then skip,
# naming why (a machine without network still builds and runs the rest).
#   cmake -DNPM=... -DSOURCE=... -DDESTINATION=... -DSTAMP=... -P install.cmake
file(MAKE_DIRECTORY "${DESTINATION}")
file(GLOB scripts "${SOURCE}/*.mjs")
file(COPY "${SOURCE}/package.json" "${SOURCE}/package-lock.json" ${scripts} DESTINATION "${DESTINATION}")
file(SHA256 "${SOURCE}/package-lock.json" lock_hash)
set(recorded_file "${DESTINATION}/node_modules/.venkal-lock-sha256")
set(recorded "")
if(EXISTS "${recorded_file}")
  file(READ "${recorded_file}" recorded)
endif()
if(NOT recorded STREQUAL lock_hash)
  execute_process(
    COMMAND "${NPM}" ci --no-audit --no-fund --prefer-offline --loglevel=error
    WORKING_DIRECTORY "${DESTINATION}"
    RESULT_VARIABLE npm_result
    TIMEOUT 600)
  if(NOT npm_result EQUAL 0)
    file(REMOVE "${STAMP}")
    message(WARNING "npm ci of the MCP test servers failed (${npm_result}): their tests will skip")
    return()
  endif()
  file(WRITE "${recorded_file}" "${lock_hash}")
endif()
file(TOUCH "${STAMP}")
