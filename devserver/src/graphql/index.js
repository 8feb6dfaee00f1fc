// GraphQL over HTTP: parses, validates against the schema and executes a request body.
// Syntax, validation and variable errors come back as an "errors" array with status 200.

import { readFileSync } from 'node:fs';
import { buildSchema, parse, validate, execute, getOperationAST, GraphQLError } from 'graphql';
import { makeRootValue } from './resolvers.js';

const SDL = readFileSync(new URL('./schema.graphql', import.meta.url), 'utf8');
export const schema = buildSchema(SDL);
const rootValue = makeRootValue();

/**
 * Reads the request body into a parsed request: the document, its variables and the
 * names of the root fields of the operation that will run (for logs and fault matching).
 * @returns {{ok: true, document, variables, operationName, operation, fields: string[]} | {ok: false, status: number, body: object}}
 */
export function prepareRequest(rawBody) {
  let body;
  try {
    body = JSON.parse(rawBody.toString('utf8'));
  } catch {
    return { ok: false, status: 400, body: { errors: [{ message: 'O corpo da requisição não é um JSON válido' }] } };
  }
  if (body === null || typeof body !== 'object' || typeof body.query !== 'string') {
    return { ok: false, status: 400, body: { errors: [{ message: 'A requisição precisa do membro "query" com o documento GraphQL' }] } };
  }
  const variables = body.variables ?? undefined;
  if (variables !== undefined && (variables === null || typeof variables !== 'object' || Array.isArray(variables))) {
    return { ok: false, status: 400, body: { errors: [{ message: 'O membro "variables" precisa ser um objeto' }] } };
  }
  const operationName = typeof body.operationName === 'string' ? body.operationName : undefined;
  let document;
  try {
    document = parse(body.query);
  } catch (e) {
    return { ok: false, status: 200, body: { errors: [e instanceof GraphQLError ? e.toJSON() : { message: String(e) }] } };
  }
  const operation = getOperationAST(document, operationName);
  const fields = operation ? operation.selectionSet.selections.filter((s) => s.kind === 'Field').map((s) => s.name.value) : [];
  return { ok: true, document, variables, operationName, operation, fields };
}

/** Validates and runs a prepared request; answers the JSON body to send with status 200. */
export async function runRequest(prepared, context) {
  const errors = validate(schema, prepared.document);
  if (errors.length) return { errors: errors.map((e) => e.toJSON()) };
  const result = await execute({
    schema,
    document: prepared.document,
    rootValue,
    contextValue: context,
    variableValues: prepared.variables,
    operationName: prepared.operationName,
  });
  const out = {};
  if (result.errors) out.errors = result.errors.map((e) => e.toJSON());
  if (result.data !== undefined) out.data = result.data;
  return out;
}
