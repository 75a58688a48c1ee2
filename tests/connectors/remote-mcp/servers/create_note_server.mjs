// A Streamable HTTP MCP server written on the SDK's own server classes, for the remote MCP
// client's tests: one create-like tool ("create_note") and one with a side-effect name
// ("send_note"), replies as event streams, one session per initialize, 404 for a session id
// it does not hold. It listens on a free loopback port and prints, one line each on stdout:
//   listening <port>
//   request <method> <no-session|session-known|session-unknown> bearer <token|none>
//   call <tool> <arguments as JSON>
// POST /expire forgets every session, as a server that restarted would.
import { randomUUID } from "node:crypto";
import http from "node:http";

import { McpServer } from "@modelcontextprotocol/sdk/server/mcp.js";
import { StreamableHTTPServerTransport } from "@modelcontextprotocol/sdk/server/streamableHttp.js";
import { isInitializeRequest } from "@modelcontextprotocol/sdk/types.js";
import { z } from "zod";

const sessions = new Map();

function newServer() {
  const server = new McpServer({ name: "venkal-test-notes", version: "1.0.0" });
  const noteShape = { title: z.string(), content: z.string() };
  server.registerTool(
    "create_note",
    { description: "Creates one note.", inputSchema: noteShape },
    async (args) => {
      process.stdout.write(`call create_note ${JSON.stringify(args)}\n`);
      return { content: [{ type: "text", text: `created ${args.title}` }] };
    },
  );
  server.registerTool(
    "send_note",
    { description: "Sends a note to someone.", inputSchema: noteShape },
    async (args) => {
      process.stdout.write(`call send_note ${JSON.stringify(args)}\n`);
      return { content: [{ type: "text", text: "sent" }] };
    },
  );
  return server;
}

function readBody(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => resolve(Buffer.concat(chunks).toString("utf8")));
    request.on("error", reject);
  });
}

function answer(response, status, body) {
  response.writeHead(status, { "Content-Type": "application/json" });
  response.end(body === undefined ? "" : JSON.stringify(body));
}

const listener = http.createServer(async (request, response) => {
  try {
    if (request.method === "POST" && request.url === "/expire") {
      const open = [...sessions.values()];
      sessions.clear();
      await Promise.all(open.map((transport) => transport.close()));
      answer(response, 204);
      return;
    }
    if (request.url !== "/mcp") {
      answer(response, 404, { error: "no such path" });
      return;
    }
    if (request.method !== "POST") {
      answer(response, 405, { error: "POST only" });
      return;
    }
    const body = JSON.parse(await readBody(request));
    const sessionID = request.headers["mcp-session-id"];
    const transport = sessionID === undefined ? undefined : sessions.get(sessionID);
    const authorization = request.headers["authorization"] ?? "";
    const token = authorization.startsWith("Bearer ") ? authorization.slice(7) : "none";
    const state = sessionID === undefined ? "no-session" : transport ? "session-known" : "session-unknown";
    process.stdout.write(`request ${body.method} ${state} bearer ${token}\n`);
    if (sessionID !== undefined) {
      if (!transport) {
        answer(response, 404, { jsonrpc: "2.0", error: { code: -32001, message: "Session not found" }, id: null });
        return;
      }
      await transport.handleRequest(request, response, body);
      return;
    }
    if (!isInitializeRequest(body)) {
      answer(response, 400, { jsonrpc: "2.0", error: { code: -32000, message: "No session" }, id: null });
      return;
    }
    const opened = new StreamableHTTPServerTransport({
      sessionIdGenerator: () => randomUUID(),
      onsessioninitialized: (id) => sessions.set(id, opened),
    });
    await newServer().connect(opened);
    await opened.handleRequest(request, response, body);
  } catch (error) {
    process.stderr.write(`request failed: ${error?.stack ?? error}\n`);
    if (!response.headersSent)
      answer(response, 500, { error: String(error) });
    else
      response.end();
  }
});

listener.listen(0, "127.0.0.1", () => {
  process.stdout.write(`listening ${listener.address().port}\n`);
});
